#!/usr/bin/env python3
"""Writes the sixteen layout files of the console (docs/layout-format.md) beside itself.

Every screen is a root node named after the screen whose child with tag 0 is the screen panel.
The names, tags, kinds and parents are the contract the main scene relies on; positions,
sizes, colours and texts are this file's own choice. Coordinates: design units, 720 x 1280,
origin bottom-left. Run it after editing; the output is deterministic."""
import json
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "Fonts/System_Medium.ttf"
W, H = 720, 1280


def widget(kind, name=None, tag=None, pos=(0, 0), size=None, anchor=(0, 0), children=None, **props):
    w = {"kind": kind}
    if name is not None:
        w["name"] = name
    if tag is not None:
        w["tag"] = tag
    w["position"] = list(pos)
    if size is not None:
        w["size"] = list(size)
    w["anchor"] = list(anchor)
    w.update(props)
    if children:
        w["children"] = children
    return w


def node(name=None, tag=None, pos=(0, 0), children=None, **props):
    return widget("node", name, tag, pos, None, (0, 0), children, **props)


def panel(name=None, tag=None, pos=(0, 0), size=(W, H), children=None, **props):
    return widget("panel", name, tag, pos, size, (0, 0), children, **props)


def frame(name=None, tag=None, pos=(0, 0), size=(100, 60), children=None, **props):
    """A picture frame: the background of an edit box or a field."""
    return widget("image", name, tag, pos, size, (0, 0), children, picture="Textures/Img_Frame.png",
                  scale9=True, capInsets=[4, 4, 4, 4], **props)


def image(name, tag, pos, size, picture, children=None, **props):
    return widget("image", name, tag, pos, size, (0, 0), children, picture=picture, **props)


def text(name, tag, pos, string, font_size=28, anchor=(0, 0.5), size=None, **props):
    return widget("text", name, tag, pos, size, anchor, None, text=string, font=FONT,
                  fontSize=font_size, **props)


def button(name, tag, pos, size, title=None, anchor=(0, 0), children=None, **props):
    b = widget("button", name, tag, pos, size, anchor, children, normal="Textures/Img_Button_N.png",
               pressed="Textures/Img_Button_P.png", disabled="Textures/Img_Button_D.png",
               scale9=True, capInsets=[4, 4, 4, 4], **props)
    if title is not None:
        b["title"] = title
        b["titleFont"] = FONT
        b["titleFontSize"] = 26
    return b


def caption_button(name, tag, pos, size, caption, anchor=(0, 0)):
    """A button whose caption is its child label with tag 0 (the code reads or sets it)."""
    label = text("Txt_Caption", 0, (size[0] / 2, size[1] / 2), caption, 26, anchor=(0.5, 0.5),
                 hAlign="center")
    return button(name, tag, pos, size, None, anchor, [label])


def checkbox(name, tag, pos, size=(56, 56)):
    return widget("checkbox", name, tag, pos, size, (0, 0), None,
                  background="Textures/Img_Check_Off.png", cross="Textures/Img_Check_On.png")


def scroll(name, tag, pos, size, direction="both", children=None):
    return widget("scrollview", name, tag, pos, size, (0, 0), children, direction=direction,
                  clipping=True, scrollBar=False)


def listview(name, tag, pos, size, margin=4):
    return widget("listview", name, tag, pos, size, (0, 0), None, direction="vertical",
                  clipping=True, scrollBar=False, itemsMargin=margin)


def titles(captions_and_x, y=16):
    """Column titles with tags 0..n-1 at their x positions (x 0: a hidden column)."""
    return [text("Txt_Column_%d" % i, i, (x, y), caption, 24)
            for i, (caption, x) in enumerate(captions_and_x)]


def title_strip(tag, pos, width, captions_and_x, hidden=()):
    """"Panel_Title" over a list: it clips its titles to the list's width (a title scrolled out
    of the list is not drawn beside it) and stands where the rows' inner container starts, so
    that title i is exactly above the labels of column i. "Node_Title" (tag 0) follows the
    horizontal scroll."""
    column_titles = titles(captions_and_x)
    for i in hidden:
        column_titles[i]["visible"] = False
    return panel("Panel_Title", tag, pos, (width, TITLE_HEIGHT), [node("Node_Title", 0, (0, 0), column_titles)],
                 clipping=True)


# One name per field, on every screen that shows it (the call screen's boxes, the lists, the
# search forms).
PHONE, NAME, INFO1, INFO2, INFO3 = "전화번호", "고객명", "고객정보1", "고객정보2", "고객정보3"
WHEN, AGENT, RESULT, CONSULT, MEMO, DATA = "일시", "상담원", "통화결과", "상담결과", "메모", "데이터"
TITLE_HEIGHT = 32
SIDE_HEIGHT = 152  # the lobby's side menu along the bottom
ROW_HEIGHT, ROW_GAP = 60, 4  # the rows the lists draw (code)


def screen(name, content, root_children=None, visible=True):
    extra = {} if visible else {"visible": False}
    root = widget("node", name, None, (0, 0), (W, H), (0, 0), [content] + (root_children or []), **extra)
    return {"format": "kavro-layout", "version": 1, "root": root}


def dim():
    """Full-screen backdrop under a popup: it takes the touches that miss the popup."""
    return panel("Panel_Dim", None, (0, 0), (W, H), z=-1, backgroundColor=[0, 0, 0, 160],
                 touchEnabled=True)


def list_backdrop():
    """Backdrop of a form shown over the list: dims the list's rows and takes the touches that
    miss the form, so no row behind it is tapped by mistake. The side menu, the list buttons
    and the preview heading stay free (no full-screen dim here)."""
    return panel("Panel_Backdrop", None, (0, LIST_BOTTOM), (W, LIST_TOP - LIST_BOTTOM), z=-1,
                 backgroundColor=[0, 0, 0, 160], touchEnabled=True)


def popup_panel(size, children, **props):
    x = (W - size[0]) / 2
    y = (H - size[1]) / 2
    return panel(None, 0, (x, y), size, children, backgroundImage="Textures/Img_Popup_Bg.png",
                 scale9=True, capInsets=[4, 4, 4, 4], **props)


# ---- screens ---------------------------------------------------------------------------------

def login_scene():
    captions = ["아이디", "서비스 ID", "상담원명", "비밀번호"]
    ys = [830, 744, 658, 572]  # the login edit boxes are added here by code
    content = panel(None, 0, (0, 0), (W, H), [
        text("Txt_Title", None, (360, 1050), "KAVRO MOBILE", 48, anchor=(0.5, 0.5), hAlign="center"),
        text("Txt_Version", None, (700, 30), "V3.1", 22, anchor=(1, 0.5), hAlign="right"),
    ] + [text("Txt_Caption_%d" % i, None, (60, y + 40), c, 26) for i, (c, y) in enumerate(zip(captions, ys))] + [
        # Frames behind the edit boxes, so that an empty box still reads as a field.
        frame("Img_Login_Bg_%d" % i, None, (240, y + 4), (420, 72)) for i, y in enumerate(ys)] + [
        button("Bt_Login", 100, (60, 420), (600, 96), "로그인"),
        button("Bt_Exit", 101, (60, 300), (290, 90), "종료"),
        button("Bt_Option", 104, (370, 300), (290, 90), "설정"),
    ])
    return screen("LoginScene", content)


def lobby_scene():
    # From the top: status strip, call information, result fields and memo, call buttons,
    # result counts, call history, side menu.
    # One line: the agent's name (up to ten characters), the state, the upload animation, and
    # the record counter under its title at the right.
    user_info = panel("UserInformationPanel", None, (0, 1210), (W, 70), [
        text("Txt_Agent", None, (14, 35), "", 24),
        image("Img_State", None, (262, 17), (36, 36), "Textures/Img_Waiting.png"),
        text("Txt_State", None, (306, 35), "대기중", 24),
        image("Img_Record", None, (452, 25), (60, 20), "Textures/Img_Sending_0.png", visible=False),
        text("Txt_Record_Title", None, (615, 52), "녹취 전송", 18, anchor=(0.5, 0.5), hAlign="center"),
        text("Txt_Record", None, (615, 21), "0/0건", 22, anchor=(0.5, 0.5), hAlign="center"),
    ], backgroundImage="Textures/Img_Panel.png", scale9=True, capInsets=[4, 4, 4, 4])

    # Two rows of five menu buttons; the automatic-calling switch fills the column at the right.
    side_captions = ["프리뷰", "예약", "가망", "재통화", "통화완료",
                     "로그아웃", "종료", "설정", "무응답", "다음 고객"]
    side_buttons = []
    for i, caption in enumerate(side_captions):
        col, row = i % 5, i // 5
        side_buttons.append(button("Bt_Side_%d" % (1105 + i), 1105 + i, (4 + col * 120, 78 - row * 74),
                                   (116, 70), caption))
    side = panel("SidePanel", None, (0, 0), (W, SIDE_HEIGHT), [
        image("Img_Selected", None, (4, 78), (116, 70), "Textures/Img_Selected.png", scale9=True,
              capInsets=[4, 4, 4, 4], visible=False, z=1),
        checkbox("Ch_AutoCall", 1124, (632, 70)),
        text("Txt_AutoCall", None, (660, 40), "자동", 24, anchor=(0.5, 0.5), hAlign="center"),
    ] + side_buttons, backgroundImage="Textures/Img_Panel.png", scale9=True, capInsets=[4, 4, 4, 4])

    list_buttons = [
        button("Bt_Refresh", 1120, (10, SIDE_HEIGHT + 6), (220, 70), "새로고침", enabled=False, visible=False),
        button("Bt_Prev", 1121, (250, SIDE_HEIGHT + 6), (220, 70), "이전 페이지", enabled=False, visible=False),
        button("Bt_Next", 1122, (490, SIDE_HEIGHT + 6), (220, 70), "다음 페이지", enabled=False, visible=False),
    ]

    # The edit boxes (code) are 56 high at (10, 2) in their frames.
    info_rows = [("Img_CallNumber_Bg", PHONE, 302), ("Img_Customer_0", NAME, 302),
                 ("Img_Customer_1", INFO1, 478), ("Img_Customer_2", INFO2, 478),
                 ("Img_Customer_3", INFO3, 478)]
    info_children = []
    for i, (name, caption, width) in enumerate(info_rows):
        y = 244 - i * 60
        info_children.append(text("Txt_Info_%d" % i, None, (10, y + 29), caption, 24))
        info_children.append(frame(name, None, (140, y), (width, 58)))
    call_info = panel("CallInformationPanel", None, (0, 906), (W, 304), info_children)

    fields = [("Img_CallMainResultType", 1150, (10, 274), 300, "1.통화성공"),
              ("Img_CallSubResultType", 1151, (320, 274), 390, ""),
              ("Img_CallResDate", 1152, (10, 214), 300, ""),
              ("Img_CallResHour", 1153, (320, 214), 190, "00시"),
              ("Img_CallResMin", 1154, (520, 214), 190, "00분")]
    # The memo box (code) is 602 x 208 at (10, 2).
    add_children = [frame("Img_CallResMemo", None, (49, 0), (622, 212))]
    for name, tag, pos, width, value in fields:
        add_children.append(frame(name, None, pos, (width, 58), [
            text("Txt_Data", tag, (12, 29), value, 26, size=[width - 24, 54], touchEnabled=True)]))
    call_add = panel("CallAddResultPanel", None, (0, 572), (W, 334), add_children)

    call_label = text(None, 0, (70, 36), "전화\n걸기", 24, anchor=(0.5, 0.5), hAlign="center")
    buttons = panel("ButtonPanel", None, (0, 494), (W, 76), [
        button("Bt_Clear", 1100, (4, 2), (110, 72), "초기화"),
        button("Bt_Call", 1101, (118, 2), (140, 72), None, children=[call_label]),
        button("Bt_SMS", 1102, (262, 2), (110, 72), "문자"),
        button("Bt_Query", 1103, (376, 2), (110, 72), "조회"),
        button("Bt_Result", 1104, (490, 2), (130, 72), "결과등록"),
        checkbox("Ch_TwoNumber", 1123, (646, 24), size=(48, 48)),
        text("Txt_TwoNumber", None, (670, 12), "투넘버", 16, anchor=(0.5, 0.5), hAlign="center"),
    ])

    # Row 0 is the result count the 180-second poll compares (its indicator lights when the
    # server has new results); rows 1 and up show the statistics values in the order the
    # server sends them: calls, successful calls, the talk time (its reset text is "00:00:00").
    count_captions = ["신규", "통화", "성공", "통화시간"]
    rows = []
    for i, caption in enumerate(count_captions):
        last = i == len(count_captions) - 1
        value = "00:00:00" if last else "0"
        # The call-time row needs room for its longer caption and value.
        box_x, box_w = (104, 106) if last else (80, 80)
        row_children = [
            text("Txt_Caption", 3, (8, 26), caption, 22),
            frame("Img_Count", 1, (box_x, 2), (box_w, 48), [
                text("Txt_Count", 0, (box_w // 2, 24), value, 22, anchor=(0.5, 0.5),
                     hAlign="center")]),
        ]
        if i == 0:
            row_children.append(image("Img_NewResult", 2, (160, 34), (16, 16),
                                      "Textures/Img_NewResult.png", visible=False))
        rows.append(node("Row_%d" % i, i, (i * 168, 0), row_children))
    call_result = panel("CallResultPanel", None, (0, 440), (W, 52), rows)

    # Four rows in view; the columns are as wide as their longest texts at the rows' font
    # (28): a date-time stamp, an agent's name, a call result, a consult result, the memo.
    history_view = (696, 4 * ROW_HEIGHT + 3 * ROW_GAP)
    history_columns = [(WHEN, 10), (AGENT, 308), (RESULT, 428), (CONSULT, 573), (MEMO, 795)]
    history_rows = widget("scrollview", "ScrollView_Result", 0, (2, 2), history_view, (0, 0), None,
                          direction="both", clipping=True, scrollBar=False, innerSize=[1060, history_view[1]])
    border = (history_view[0] + 4, history_view[1] + 4)
    history = panel("CallHistory", None, (0, SIDE_HEIGHT), (W, border[1] + TITLE_HEIGHT), [
        title_strip(None, (12, border[1]), history_view[0], history_columns),
        frame("Img_Border", None, (10, 0), border, [history_rows]),
    ])

    content = panel(None, 0, (0, 0), (W, H), [call_info, call_add, buttons, call_result, history])
    return screen("LobbyScene", content, [side, user_info] + list_buttons)


def no_touch_area():
    # Hidden at start: the login form must accept touches. While shown it swallows them all.
    content = panel(None, 0, (0, 0), (W, H), globalZ=10000, touchEnabled=True,
                    swallowTouches=True, backgroundColor=[0, 0, 0, 60])
    return screen("NoTouchArea", content, visible=False)


# The lists cover the call screen between the list buttons (over the side menu) and the
# status strip; the preview heading sits on top of them.
LIST_BOTTOM, LIST_TOP = SIDE_HEIGHT + 82, 1140
LIST_WIDTH = 708  # the rows' view


def preview_data():
    content = panel(None, 0, (0, LIST_TOP), (W, 1210 - LIST_TOP), [
        frame("Img_Preview", None, (10, 5), (700, 60), [
            text("Txt_Preview", 3150, (12, 30), "데이터를 선택해 주세요.", 26, size=[560, 56],
                 touchEnabled=True),
            text("Txt_Count", 3151, (688, 30), "", 24, anchor=(1, 0.5), hAlign="right"),
        ]),
    ])
    return screen("PreviewData", content)


def list_data():
    # Columns as wide as their longest texts at the rows' font (28); the list kinds show
    # different sets of them (the preview list and the completed calls leave out 1 and 2 and
    # close up to the left). Column 0 is the record key, never shown.
    columns = [("키", 0), (WHEN, 10), (DATA, 266), (PHONE, 530), (NAME, 733), (INFO1, 853),
               (INFO2, 1033), (INFO3, 1272), (WHEN, 1511), (AGENT, 1767), (RESULT, 1887),
               (CONSULT, 2032)]
    height = LIST_TOP - LIST_BOTTOM
    content = panel(None, 0, (0, LIST_BOTTOM), (W, height), [
        title_strip(None, (6, height - TITLE_HEIGHT), LIST_WIDTH, columns, hidden=[0]),
        frame("Img_Border", None, (4, 0), (712, height - TITLE_HEIGHT),
              [scroll("ScrollView_List", 0, (2, 2), (LIST_WIDTH, height - TITLE_HEIGHT - 4))]),
    ])
    return screen("ListData", content)


def select_preview_data():
    content = panel(None, 0, (112, 300), (496, 800), [
        text("Txt_Title", None, (248, 765), "데이터 선택", 28, anchor=(0.5, 0.5), hAlign="center"),
        listview("List_Data", None, (0, 96), (496, 630)),
        button("Bt_Close", 3101, (148, 12), (200, 70), "닫기"),
    ], backgroundImage="Textures/Img_Popup_Bg.png", scale9=True, capInsets=[4, 4, 4, 4])
    return screen("SelectPreviewData", content, [list_backdrop()])


def list_popup():
    content = popup_panel((680, 1000), [
        # Anchored at its centre: the grid (sized by code to its choices) stays in the middle
        # of the room above the close button.
        widget("panel", "Panel_Choices", 0, (340, 540), (660, 880), (0.5, 0.5)),
        button("Bt_Close", 2101, (240, 10), (200, 80), "닫기"),
    ])
    return screen("ListPopup", content, [dim()])


def call_again():
    rows = [("시작일", 9, 190), ("종료일", 10, 190), (PHONE, 11, 424), (NAME, 12, 424),
            (INFO1, 13, 424), (INFO2, 14, 424), (INFO3, 15, 424)]
    children = [text("Txt_Title", None, (300, 720), "재통화 검색", 30, anchor=(0.5, 0.5), hAlign="center")]
    for i, (caption, tag, width) in enumerate(rows):
        y = 620 - i * 72
        children.append(text("Txt_Caption_%d" % tag, None, (20, y + 30), caption, 24))
        children.append(frame("Img_Field_%d" % tag, tag, (150, y), (width, 60)))
    children += [button("Bt_Search", 5101, (60, 20), (220, 80), "검색"),
                 button("Bt_Close", 5102, (320, 20), (220, 80), "닫기")]
    content = panel(None, 0, (60, 340), (600, 760), children,
                    backgroundImage="Textures/Img_Popup_Bg.png", scale9=True, capInsets=[4, 4, 4, 4])
    return screen("CallAgain", content, [list_backdrop()])


def exit_and_logout_popup():
    content = popup_panel((560, 320), [
        text("Txt_Title", None, (280, 220), "로그아웃 하시겠습니까?", 30, anchor=(0.5, 0.5), hAlign="center"),
        caption_button("Bt_Action", 8100, (60, 30), (200, 90), "로그아웃"),
        button("Bt_Cancel", 8101, (300, 30), (200, 90), "취소"),
    ])
    return screen("ExitAndLogoutPopup", content, [dim()])


def call_completed():
    content = panel(None, 0, (70, 340), (580, 760), [
        text("Txt_Title", None, (290, 730), "통화완료 검색", 30, anchor=(0.5, 0.5), hAlign="center"),
        text("Txt_From", None, (20, 680), "시작일", 24),
        frame("Img_From", 4, (110, 650), (190, 60)),
        text("Txt_To", None, (20, 610), "종료일", 24),
        frame("Img_To", 5, (110, 580), (190, 60)),
        button("Bt_Search", 6101, (320, 615), (120, 90), "검색"),
        button("Bt_Close", 6102, (450, 615), (120, 90), "닫기"),
        listview("lst_Data", None, (0, 0), (580, 570)),
    ], backgroundImage="Textures/Img_Popup_Bg.png", scale9=True, capInsets=[4, 4, 4, 4])
    return screen("CallCompleted", content, [list_backdrop()])


def information_query():
    # Label 1 numbers the rows; 2 to 13 are the reply's fields 1 to 12. Columns as wide as
    # their longest texts at the rows' font (28); the rows are as wide as all of them.
    # At the left edge the first columns are whole; the next one starts beyond the edge.
    columns = [("키", 0), ("번호", 10), (PHONE, 72), (NAME, 275), (INFO1, 507), (INFO2, 712),
               (INFO3, 979), (DATA, 1155), (WHEN, 1419), (RESULT, 1675), (CONSULT, 1820),
               ("통화수", 2042), (AGENT, 2127), (MEMO, 2247)]
    rows = widget("scrollview", "ScrollView_Query", 0, (2, 2), (LIST_WIDTH, 992), (0, 0), None,
                  direction="both", clipping=True, scrollBar=False, innerSize=[2500, 992])
    content = panel(None, 0, (0, 0), (W, H), [
        text("Txt_Title", None, (20, 1230), "번호 조회", 32),
        frame("Img_CallNumber_Bg", None, (20, 1100), (334, 60)),
        button("Bt_Search", 7101, (370, 1095), (160, 70), "조회"),
        button("Bt_Close", 7102, (545, 1095), (160, 70), "닫기"),
        title_strip(1, (6, 1006), LIST_WIDTH, columns, hidden=[0]),
        frame("Img_Border", None, (4, 10), (712, 996), [rows]),
    ], touchEnabled=True, backgroundColor=[25, 25, 25, 255])
    return screen("InformationQuery", content)


def message_box():
    # The message area holds the longest message (eight lines at 28); the download's bar and
    # percentage sit between it and the buttons.
    size = (600, 480)
    content = popup_panel(size, [
        text("Txt_Message", 1, (300, 318), "", 28, anchor=(0.5, 0.5), size=[560, 290], hAlign="center"),
        widget("progressbar", "Bar_Download", 2, (50, 142), (500, 24), (0, 0), None,
               picture="Textures/Img_Progress_Bar.png", percent=0, visible=False),
        text("Txt_Percent", 3, (300, 120), "0%", 22, anchor=(0.5, 0.5), hAlign="center", visible=False),
        caption_button("Bt_Ok", 9100, (300, 60), (200, 80), "확인", anchor=(0.5, 0.5)),
        button("Bt_Cancel", 9101, (420, 60), (200, 80), "취소", anchor=(0.5, 0.5), visible=False),
    ])
    return screen("MessageBox", content, [dim()])


def loading():
    content = panel(None, 0, (0, 0), (W, H), [
        image("Img_Loading", None, (344, 624), (32, 32), "Textures/Img_Loading.png"),
        text("Txt_Loading", None, (360, 580), "잠시만 기다려 주세요.", 26, anchor=(0.5, 0.5), hAlign="center"),
    ], touchEnabled=True, backgroundColor=[0, 0, 0, 120])
    doc = screen("Loading", content)
    doc["timeline"] = {
        "duration": 60, "frameRate": 60,
        "animations": [{"name": "loading", "start": 0, "end": 60}],
        "tracks": [{"target": "#0/Img_Loading", "property": "opacity",
                    "frames": [{"frame": 0, "opacity": 255}, {"frame": 30, "opacity": 60},
                               {"frame": 60, "opacity": 255}]}],
    }
    return doc


def option_popup():
    def option_row(name, tag, y, caption):
        return frame(name, None, (20, y), (600, 70), [
            text("Txt_Caption", None, (16, 35), caption, 26),
            checkbox("Ch_Option", tag, (524, 7)),
        ])
    free_disk = frame("Img_FreeDisk", None, (20, 430), (600, 140), [
        text("Txt_Caption", None, (16, 105), "저장공간 알림", 26),
        checkbox("Ch_Option", 10203, (524, 77)),
        widget("slider", "Sl_FreeSpace", 10300, (20, 20), (440, 40), (0, 0), None,
               bar="Textures/Img_Slider_Bar.png", progressBar="Textures/Img_Slider_Progress.png",
               ball="Textures/Img_Slider_Ball.png", percent=15),
        text("Txt_Percent", 1, (500, 40), "15%", 26),
    ])
    server = frame("Img_Server_IP", None, (20, 340), (600, 76), [
        text("Txt_Caption", None, (16, 38), "서버 주소", 26),
        frame("Img_Bg_IP", None, (300, 8), (260, 60)),
    ])
    device = frame("Img_Device_Info", None, (20, 120), (600, 200), [
        text("Txt_Caption", None, (16, 170), "단말 정보", 26),
        text("Txt_Device", 10, (16, 125), "", 24),
        text("Txt_OS", 11, (16, 85), "", 24),
        text("Txt_Phone", 12, (16, 45), "", 24),
    ])
    content = popup_panel((640, 1000), [
        text("Txt_Title", None, (320, 960), "설정", 32, anchor=(0.5, 0.5), hAlign="center"),
        option_row("Img_Alarm_Bg", 10200, 850, "녹취 누락 알림"),
        option_row("Img_Data_Send", 10201, 760, "모바일 데이터로 전송"),
        option_row("Img_Record_Bg", 10202, 670, "인바운드 처리"),
        free_disk, server, device,
        button("Bt_Close", 10100, (40, 20), (260, 80), "닫기"),
        button("Bt_Erase", 10101, (340, 20), (260, 80), "녹취 삭제"),
    ])
    return screen("OptionPopup", content, [dim()])


def in_option():
    content = popup_panel((600, 760), [
        text("Txt_Title", None, (300, 720), "추가 설정", 32, anchor=(0.5, 0.5), hAlign="center"),
        text("Txt_WaitTime", None, (20, 640), "무응답 시간(초)", 26),
        frame("Img_WaitTime", 10, (500, 610), (60, 60)),
        text("Txt_IgnoreCount", None, (20, 560), "무시 횟수", 26),
        frame("Img_IgnoreCount", 11, (500, 530), (60, 60)),
        button("Bt_LogUpload", 12100, (40, 400), (520, 80), "로그 전송"),
        button("Bt_LogDelete", 12101, (40, 310), (250, 80), "로그 삭제"),
        button("Bt_ErrDelete", 12102, (310, 310), (250, 80), "에러로그 삭제"),
        button("Bt_LogCopy", 12103, (40, 220), (520, 80), "로그 복사"),
        button("Bt_Close", 12104, (170, 40), (260, 80), "닫기"),
    ])
    return screen("InOption", content, [dim()])


def erase_record():
    content = popup_panel((600, 480), [
        text("Txt_Title", None, (300, 440), "녹취 파일 삭제", 32, anchor=(0.5, 0.5), hAlign="center"),
        text("Txt_From", None, (20, 360), "시작일", 26),
        frame("Img_From", 20, (180, 330), (360, 60)),
        text("Txt_To", None, (20, 270), "종료일", 26),
        frame("Img_To", 21, (180, 240), (360, 60)),
        button("Bt_Erase", 11100, (40, 40), (240, 90), "삭제"),
        button("Bt_Close", 11101, (320, 40), (240, 90), "닫기"),
    ])
    return screen("EraseRecord", content, [dim()])


def dumps(doc):
    """Indented JSON with arrays of plain values kept on one line."""
    out = json.dumps(doc, ensure_ascii=False, indent=1)
    return re.sub(r"\[\s*([^\[\]{}]*?)\s*\]",
                  lambda m: "[" + ", ".join(p.strip() for p in m.group(1).split(",")) + "]", out)


LAYOUTS = {
    "LoginScene": login_scene, "LobbyScene": lobby_scene, "NoTouchArea": no_touch_area,
    "PreviewData": preview_data, "ListData": list_data, "SelectPreviewData": select_preview_data,
    "ListPopup": list_popup, "CallAgain": call_again, "ExitAndLogoutPopup": exit_and_logout_popup,
    "CallCompleted": call_completed, "InformationQuery": information_query,
    "MessageBox": message_box, "Loading": loading, "OptionPopup": option_popup,
    "InOption": in_option, "EraseRecord": erase_record,
}

if __name__ == "__main__":
    for name, build in LAYOUTS.items():
        with open(os.path.join(HERE, name + ".csb"), "w", encoding="utf-8") as f:
            f.write(dumps(build()) + "\n")
