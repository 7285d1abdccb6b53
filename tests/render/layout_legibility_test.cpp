// Every text the shipped layouts show must be legible as the console draws it: each layout is
// drawn alone over the console's dark background with the real font, and for every text (label
// or button title) the checks are that
// - it fits its area at its font size (labels given an area, button titles),
// - it is not cut: it lies wholly inside or wholly outside the clip of its clipping views (a
//   column title scrolled out of its list is fine, half a title is not), inside the screen and
//   inside the widget that holds it (a frame, a button, a panel),
// - it does not run into another text,
// - its colour against every pixel behind it reaches a contrast of 4.5:1 (WCAG AA).
// The lists are checked with rows as the list screens draw them (row height 60, gap 4, labels at
// font size 28 at their column titles' x), filled with the longest texts the server sends: every
// column title stands over its column, every cell ends before the next column begins, and the
// call history shows at least four rows. Screenshots of what was checked are left in the build
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/layout/layout_loader.h"
#include "engine/render/display_list.h"
#include "engine/render/text_layout.h"
#include "engine/text_metrics.h"
#include "engine/widgets/button.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/text.h"
#include "render_test_env.h"

namespace kavro::engine::render::test {
namespace {

constexpr const char* kFont = "Fonts/System_Medium.ttf";
constexpr double kMinContrast = 4.5;
// Room between the end of a column's text and the start of the next column.
constexpr float kColumnGap = 12.0f;
// The rows the list screens draw.
constexpr float kRowHeight = 60.0f;
constexpr float kRowGap = 4.0f;
constexpr float kRowFontSize = 28.0f;
constexpr float kSlack = 0.5f;

const char* const kLayouts[] = {
    "csd/LoginScene.csb",    "csd/LobbyScene.csb",       "csd/NoTouchArea.csb",
    "csd/PreviewData.csb",   "csd/ListData.csb",         "csd/SelectPreviewData.csb",
    "csd/ListPopup.csb",     "csd/CallAgain.csb",        "csd/ExitAndLogoutPopup.csb",
    "csd/CallCompleted.csb", "csd/InformationQuery.csb", "csd/MessageBox.csb",
    "csd/Loading.csb",       "csd/OptionPopup.csb",      "csd/InOption.csb",
    "csd/EraseRecord.csb",
};

double Channel(uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(const Rgba& c) {
    return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}

double Contrast(const Rgba& a, const Rgba& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// "LobbyScene/#0/CallHistory/Txt_Column_1": names, else #tag, else the kind's index.
std::string PathOf(const Node* node) {
    std::string path;
    for (const Node* n = node; n != nullptr && n->GetParent() != nullptr; n = n->GetParent()) {
        std::string step = n->GetName();
        if (step.empty()) {
            step = n->GetTag() != -1 ? "#" + std::to_string(n->GetTag()) : "[?]";
        }
        path = path.empty() ? step : step + "/" + path;
    }
    return path;
}

bool Overlap(const Rect& a, const Rect& b) {
    return std::min(a.GetMaxX(), b.GetMaxX()) - std::max(a.GetMinX(), b.GetMinX()) > kSlack &&
           std::min(a.GetMaxY(), b.GetMaxY()) - std::max(a.GetMinY(), b.GetMinY()) > kSlack;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.GetMinX() >= outer.GetMinX() - kSlack &&
           inner.GetMaxX() <= outer.GetMaxX() + kSlack &&
           inner.GetMinY() >= outer.GetMinY() - kSlack &&
           inner.GetMaxY() <= outer.GetMaxY() + kSlack;
}

float TextWidth(const std::string& text, float fontSize) {
    return MeasureText(text, kFont, fontSize).width;
}

// One text as drawn: where its lines are, in design coordinates.
struct Block {
    std::string where;  // layout file and widget path
    std::string text;
    Rect area;     // the item's area, world
    Rect block;    // the lines drawn, world
    Rect visible;  // the part of block inside the clip and the screen
    ItemColor color;
    bool hasArea = false;  // a label given an area, or a button title
    bool cutByClip = false;
    bool outsideClip = false;
    const Node* holder = nullptr;  // the widget whose bounds the text must keep to
    bool cell = false;             // a list row's cell (the list's edge may cut it)
};

class LayoutLegibilityTest : public RenderTest {
  protected:
    // The console's background, then the layout with its root shown.
    Node* Compose(const std::string& file) {
        ImageView* bg = ImageView::Create("Textures/Img_White.png");
        bg->SetScale9Enabled(true);
        bg->SetAnchorPoint(Vec2(0, 0));
        bg->SetContentSize(Size(720, 1280));
        bg->SetColor(Color3B(25, 25, 25));
        m_pScene->AddChild(bg, 0, 0);
        LayoutNodeResult layout = LayoutLoader::CreateNode(file);
        EXPECT_TRUE(layout.ok()) << layout.error;
        if (!layout.ok()) {
            return nullptr;
        }
        layout.root->SetVisible(true);
        m_pScene->AddChild(layout.root);
        m_strFile = file;
        return layout.root;
    }

    static Node* Find(Node* from, const std::string& path) {
        Node* node = from;
        std::stringstream steps(path);
        std::string step;
        while (node != nullptr && std::getline(steps, step, '/')) {
            node = step[0] == '#' ? node->GetChildByTag(std::stoi(step.substr(1)))
                                  : node->GetChildByName(step);
        }
        EXPECT_NE(node, nullptr) << "no widget at " << path;
        return node;
    }

    // Every text the current scene draws, measured.
    std::vector<Block> Blocks() {
        DisplayListBuilder builder(kFont);
        DisplayList list;
        builder.Build(m_pScene, EditingState(), list);
        std::vector<Block> out;
        const Rect screen(0, 0, 720, 1280);
        for (const DrawItem& item : list.items) {
            if (item.kind != ItemKind::kText || item.text.empty()) {
                continue;
            }
            Block b;
            b.where = m_strFile + ": " + PathOf(item.source);
            b.text = std::string(item.text);
            b.color = item.color;
            const std::string font(item.font);
            const auto measure = [&](std::string_view piece) {
                return MeasureText(std::string(piece), font, item.fontSize).width;
            };
            const std::vector<TextLine> lines = LayoutLines(item.text, item.wrapWidth, measure);
            const float lineHeight = MeasureText("가", font, item.fontSize).height;
            float width = 0;
            for (const TextLine& line : lines) {
                width = std::max(width, line.width);
            }
            const float height = lineHeight * static_cast<float>(lines.size());
            const Rect& a = item.local;
            float x = a.GetMinX();
            if (item.hAlign == TextHAlignment::kCenter) {
                x = a.GetMinX() + (a.size.width - width) * 0.5f;
            } else if (item.hAlign == TextHAlignment::kRight) {
                x = a.GetMaxX() - width;
            }
            float top = a.GetMinY() + (a.size.height + height) * 0.5f;
            if (item.vAlign == TextVAlignment::kTop) {
                top = a.GetMaxY();
            } else if (item.vAlign == TextVAlignment::kBottom) {
                top = a.GetMinY() + height;
            }
            b.area = item.world.ApplyToRect(a);
            b.block = item.world.ApplyToRect(Rect(x, top - height, width, height));
            const auto* label = dynamic_cast<const Text*>(item.source);
            b.hasArea = label == nullptr || label->GetTextAreaSize().width > 0;
            b.holder = label != nullptr ? label->GetParent() : nullptr;
            Rect visible = b.block.Intersection(screen);
            if (item.clip.active) {
                const Rect inClip = b.block.Intersection(item.clip.rect);
                b.outsideClip = inClip.size.width <= kSlack || inClip.size.height <= kSlack;
                b.cutByClip = !b.outsideClip && !Inside(b.block, item.clip.rect);
                visible = visible.Intersection(item.clip.rect);
            }
            b.visible = visible;
            b.cell = m_cells.count(item.source) != 0;
            out.push_back(b);
        }
        return out;
    }

    // The picture behind the texts: the same frame with every text taken away, and without the
    // scroll indicators' arrows, which lie over the rows cut by the list's edge.
    RgbaImage Background() {
        std::vector<Text*> labels;
        std::vector<std::pair<Button*, std::string>> titles;
        std::vector<ScrollView*> views;
        const auto hide = [&](auto&& self, Node* node) -> void {
            if (auto* view = dynamic_cast<ScrollView*>(node);
                view != nullptr && view->IsScrollIndicatorEnabled()) {
                view->SetScrollIndicatorEnabled(false);
                views.push_back(view);
            }
            if (auto* label = dynamic_cast<Text*>(node); label != nullptr && label->IsVisible()) {
                label->SetVisible(false);
                labels.push_back(label);
            }
            if (auto* button = dynamic_cast<Button*>(node);
                button != nullptr && !button->GetTitleText().empty()) {
                titles.emplace_back(button, button->GetTitleText());
                button->SetTitleText("");
            }
            for (Node* child : node->GetChildren()) {
                self(self, child);
            }
        };
        hide(hide, m_pScene);
        Frame();
        RgbaImage image = Capture();
        for (Text* label : labels) {
            label->SetVisible(true);
        }
        for (auto& [button, title] : titles) {
            button->SetTitleText(title);
        }
        for (ScrollView* view : views) {
            view->SetScrollIndicatorEnabled(true);
        }
        return image;
    }

    // Every failure of the checks above, one line each.
    std::vector<std::string> Check() {
        Frame();
        const std::vector<Block> blocks = Blocks();
        const RgbaImage bg = Background();
        std::string shot = m_strFile.substr(m_strFile.find('/') + 1);
        std::string error;
        const RgbaImage frame = Capture();
        EXPECT_TRUE(SavePng(
            frame, std::string(KAVRO_TEST_OUTPUT_DIR) + "/legibility-" + shot + ".png", &error))
            << error;
        std::vector<std::string> faults;
        const auto fault = [&faults](const Block& b, const std::string& what) {
            faults.push_back(b.where + " \"" + b.text + "\": " + what);
        };
        const Rect screen(0, 0, 720, 1280);
        for (const Block& b : blocks) {
            if (b.outsideClip || !Overlap(b.block, screen)) {
                continue;  // scrolled out of its list, or beyond the screen's edge
            }
            if (b.hasArea && (b.block.size.width > b.area.size.width + kSlack ||
                              b.block.size.height > b.area.size.height + kSlack)) {
                fault(b, "does not fit its area (" + std::to_string(b.block.size.width) + " x " +
                             std::to_string(b.block.size.height) + " in " +
                             std::to_string(b.area.size.width) + " x " +
                             std::to_string(b.area.size.height) + ")");
            }
            if (b.cutByClip && !b.cell) {
                fault(b, "is cut by the edge of its list or panel");
            }
            if (!b.cell && Overlap(b.block, screen) && !Inside(b.block, screen)) {
                fault(b, "is cut by the edge of the screen");
            }
            if (b.holder != nullptr && !b.cell && b.holder->GetContentSize().width > 0 &&
                typeid(*b.holder) != typeid(Node) &&
                !Inside(b.block, b.holder->GetBoundingBoxWorld())) {
                fault(b, "runs out of " + PathOf(b.holder));
            }
            // Contrast against every pixel behind the text.
            double worst = 1e9;
            Rgba worstBg{};
            const int x0 = static_cast<int>(std::floor(b.visible.GetMinX()));
            const int x1 = static_cast<int>(std::ceil(b.visible.GetMaxX()));
            const int y0 = static_cast<int>(std::floor(b.visible.GetMinY()));
            const int y1 = static_cast<int>(std::ceil(b.visible.GetMaxY()));
            for (int y = std::max(0, y0); y < std::min(bg.height, y1); ++y) {
                for (int x = std::max(0, x0); x < std::min(bg.width, x1); ++x) {
                    const Rgba under = bg.AtFromBottom(x, y);
                    const auto mix = [&](uint8_t text, uint8_t back) {
                        return static_cast<uint8_t>((text * b.color.a + back * (255 - b.color.a)) /
                                                    255);
                    };
                    const Rgba ink{mix(b.color.r, under.r), mix(b.color.g, under.g),
                                   mix(b.color.b, under.b), 255};
                    const double c = Contrast(ink, under);
                    if (c < worst) {
                        worst = c;
                        worstBg = under;
                    }
                }
            }
            if (worst < kMinContrast) {
                std::ostringstream s;
                s.precision(3);
                s << "contrast " << worst << ":1 on " << Describe(worstBg);
                fault(b, s.str());
            }
        }
        for (size_t i = 0; i < blocks.size(); ++i) {
            for (size_t j = i + 1; j < blocks.size(); ++j) {
                const Block& a = blocks[i];
                const Block& b = blocks[j];
                if (!a.outsideClip && !b.outsideClip && Overlap(a.visible, b.visible)) {
                    fault(a, "runs into \"" + b.text + "\" (" + b.where + ")");
                }
            }
        }
        return faults;
    }

    // A list row as the list screens draw it: a picture, 9-slice, anchored top-left, one
    // label per column at the x of the column's title, all at font size 28.
    void AddRows(ScrollView* view, Node* titles, const std::string& picture, int rows,
                 const std::map<int, std::string>& cells) {
        const Size inner = view->GetInnerContainerSize();
        const float needed = static_cast<float>(rows) * (kRowHeight + kRowGap) - kRowGap;
        view->SetInnerContainerSize(Size(inner.width, std::max(inner.height, needed)));
        const float top = view->GetInnerContainerSize().height;
        for (int r = 0; r < rows; ++r) {
            ImageView* row = ImageView::Create(picture);
            row->SetScale9Enabled(true);
            row->SetAnchorPoint(Vec2(0, 1));
            row->SetContentSize(Size(view->GetInnerContainerSize().width, kRowHeight));
            row->SetPosition(0, top - static_cast<float>(r) * (kRowHeight + kRowGap));
            for (const auto& [column, value] : cells) {
                Node* title = titles->GetChildByTag(column);
                ASSERT_NE(title, nullptr) << "no title " << column;
                if (!title->IsVisible()) {
                    continue;
                }
                Text* label = Text::Create(value, kFont, kRowFontSize);
                label->SetAnchorPoint(Vec2(0, 0.5f));
                label->SetPosition(title->GetPosition().x, kRowHeight * 0.5f);
                label->SetTag(column);
                row->AddChild(label);
                m_cells.insert(label);
            }
            view->AddChild(row);
        }
        view->JumpToTopLeft();
    }

    // Faults of one list's columns: a title not over its column, a title or a cell (the longest
    // text of its column) running into the next visible column.
    static std::vector<std::string> ColumnFaults(const std::string& list, Node* titles,
                                                 const std::map<int, std::string>& cells) {
        std::vector<std::pair<float, int>> shown;  // x, column
        for (const auto& [column, value] : cells) {
            Node* title = titles->GetChildByTag(column);
            if (title != nullptr && title->IsVisible()) {
                shown.emplace_back(title->GetPosition().x, column);
            }
        }
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> faults;
        for (size_t i = 0; i + 1 < shown.size(); ++i) {
            const auto [x, column] = shown[i];
            const float next = shown[i + 1].first;
            const auto* title = static_cast<const Text*>(titles->GetChildByTag(column));
            const float titleStart =
                title->GetPosition().x - title->GetAnchorPoint().x * title->GetContentSize().width;
            if (std::fabs(titleStart - x) > kSlack) {
                faults.push_back(list + ": title \"" + title->GetText() +
                                 "\" does not start where its column does");
            }
            if (x + title->GetContentSize().width + kColumnGap > next) {
                faults.push_back(list + ": title \"" + title->GetText() +
                                 "\" runs into the next column");
            }
            const std::string& cell = cells.at(column);
            if (x + TextWidth(cell, kRowFontSize) + kColumnGap > next) {
                faults.push_back(list + ": \"" + cell + "\" (column " + std::to_string(column) +
                                 ", under \"" + title->GetText() + "\") runs into the next column");
            }
        }
        return faults;
    }

    std::string m_strFile;
    std::set<const Node*> m_cells;
};

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += "\n  " + line;
    }
    return out;
}

TEST_F(LayoutLegibilityTest, EveryTextOfEveryLayoutFitsIsWholeAndStandsOut) {
    std::vector<std::string> faults;
    for (const char* file : kLayouts) {
        Open(720, 1280);
        if (Compose(file) == nullptr) {
            continue;
        }
        const std::vector<std::string> found = Check();
        faults.insert(faults.end(), found.begin(), found.end());
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Join(faults);
}

// The texts the console puts into the layouts' labels, at their longest: an agent's name of
// ten characters (the log-in box's limit), the longest agent state, record and result counts,
// result fields, a preview title with its count, the device information.
TEST_F(LayoutLegibilityTest, TheTextsTheConsoleSetsFitAndStandOutToo) {
    struct Set {
        const char* file;
        const char* path;
        const char* text;
    };
    const Set sets[] = {
        {"csd/LobbyScene.csb", "UserInformationPanel/Txt_Agent", "가나다라마바사아자차"},
        {"csd/LobbyScene.csb", "UserInformationPanel/Txt_State", "전화 끊는 중"},
        {"csd/LobbyScene.csb", "UserInformationPanel/Txt_Record", "1,234/1,234건"},
        {"csd/LobbyScene.csb", "#0/CallAddResultPanel/Img_CallMainResultType/#1150", "10.기타"},
        {"csd/LobbyScene.csb", "#0/CallAddResultPanel/Img_CallSubResultType/#1151",
         "0001.재통화약속"},
        {"csd/LobbyScene.csb", "#0/CallAddResultPanel/Img_CallResDate/#1152", "2026-12-31"},
        {"csd/LobbyScene.csb", "#0/CallResultPanel/#0/#1/#0", "12,345"},
        {"csd/LobbyScene.csb", "#0/CallResultPanel/#1/#1/#0", "12,345"},
        {"csd/LobbyScene.csb", "#0/CallResultPanel/#2/#1/#0", "12,345"},
        {"csd/LobbyScene.csb", "#0/CallResultPanel/#3/#1/#0", "99:59:59"},
        {"csd/PreviewData.csb", "#0/Img_Preview/#3150", "2025 신규 가입 안내"},
        {"csd/PreviewData.csb", "#0/Img_Preview/#3151", "1,234,567"},
        {"csd/OptionPopup.csb", "#0/Img_Device_Info/#10", "SM-S928N Galaxy S24 Ultra"},
        {"csd/OptionPopup.csb", "#0/Img_Device_Info/#11", "Android 14 (desk-7.3.0-fc-v793)"},
        {"csd/OptionPopup.csb", "#0/Img_Device_Info/#12", "010-1234-5678"},
        {"csd/ExitAndLogoutPopup.csb", "#0/Txt_Title", "로그아웃 하시겠습니까?"},
    };
    std::vector<std::string> faults;
    std::string open;
    Node* root = nullptr;
    const auto check = [&] {
        if (root != nullptr) {
            const std::vector<std::string> found = Check();
            faults.insert(faults.end(), found.begin(), found.end());
        }
    };
    for (const Set& set : sets) {
        if (open != set.file) {
            check();
            Open(720, 1280);
            root = Compose(set.file);
            ASSERT_NE(root, nullptr);
            open = set.file;
            if (Node* upload = root->GetChildByName("UserInformationPanel")) {
                upload->GetChildByName("Img_Record")->SetVisible(true);  // an upload running
            }
        }
        auto* label = dynamic_cast<Text*>(Find(root, set.path));
        ASSERT_NE(label, nullptr) << set.file << " " << set.path;
        label->SetText(set.text);
    }
    check();
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Join(faults);
}

// The longest texts of the call history's columns: a time stamp with seconds, an agent's name,
// a call result, a consult result, a memo.
const std::map<int, std::string> kHistoryCells = {{0, "2025-11-09 15:47:11"},
                                                  {1, "박테스트"},
                                                  {2, "1.통화성공"},
                                                  {3, "0001.재통화약속"},
                                                  {4, "신호 가나 받지 않음"}};

TEST_F(LayoutLegibilityTest, TheCallHistoryShowsFourRowsUnderTheirCaptions) {
    Node* root = Compose("csd/LobbyScene.csb");
    ASSERT_NE(root, nullptr);
    auto* view =
        dynamic_cast<ScrollView*>(Find(root, "#0/CallHistory/Img_Border/ScrollView_Result"));
    Node* titles = Find(root, "#0/CallHistory/Panel_Title/Node_Title");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(titles, nullptr);

    const float viewHeight = view->GetContentSize().height;
    EXPECT_GE(std::floor((viewHeight + kRowGap) / (kRowHeight + kRowGap)), 4.0f)
        << "the call history shows " << (viewHeight + kRowGap) / (kRowHeight + kRowGap) << " rows";
    // The titles follow the rows' inner container: title x 0 is the rows' x 0, and the titles
    // sit above the rows.
    const Vec2 rowsOrigin = view->GetInnerContainer()->GetNodeToWorldTransform().Apply(Vec2(0, 0));
    const Vec2 titlesOrigin = titles->GetNodeToWorldTransform().Apply(Vec2(0, 0));
    EXPECT_NEAR(rowsOrigin.x, titlesOrigin.x, kSlack) << "titles and columns are offset";
    EXPECT_GE(titles->GetChildByTag(0)->GetBoundingBoxWorld().GetMinY(),
              view->GetBoundingBoxWorld().GetMaxY() - kSlack);

    std::vector<std::string> faults = ColumnFaults("call history", titles, kHistoryCells);
    AddRows(view, titles, "Textures/Img_Border_White_F.png", 5, kHistoryCells);
    const std::vector<std::string> drawn = Check();
    faults.insert(faults.end(), drawn.begin(), drawn.end());
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Join(faults);
}

// The longest texts of ListData's columns (key, list-specific date and title, telephone number,
// the four customer fields as shortened to ten characters, date, agent, results).
const std::map<int, std::string> kListCells = {
    {1, "2025-11-09 15:47"}, {2, "2025 신규 가입 안내"}, {3, "01073183389"},
    {4, "박테스트"},         {5, "부산 해운대구"},       {6, "20대 / 휴대폰 요..."},
    {7, "VIP 우수"},         {8, "2025-11-09 15:47"},    {9, "박테스트"},
    {10, "1.통화성공"},      {11, "0001.재통화약속"}};

// Which titles each list kind shows and how far the visible ones close up to the left, as the
// list screen lays out its header.
struct ListKind {
    int kind;
    std::set<int> hidden;
    bool shift;  // by x(3) - x(1)
};
const ListKind kListKinds[] = {
    {3, {0, 1, 2, 8, 9, 10, 11}, true},
    {4, {0, 8, 9, 10, 11}, false},
    {8, {0, 1, 2}, true},
};

TEST_F(LayoutLegibilityTest, EveryListKindShowsWholeTitlesOverTheirColumns) {
    std::vector<std::string> faults;
    for (const ListKind& kind : kListKinds) {
        Open(720, 1280);
        Node* root = Compose("csd/ListData.csb");
        ASSERT_NE(root, nullptr);
        auto* view = dynamic_cast<ScrollView*>(Find(root, "#0/Img_Border/#0"));
        Node* titles = Find(root, "#0/Panel_Title/Node_Title");
        ASSERT_NE(view, nullptr);
        ASSERT_NE(titles, nullptr);
        const float d = kind.shift ? titles->GetChildByTag(3)->GetPosition().x -
                                         titles->GetChildByTag(1)->GetPosition().x
                                   : 0.0f;
        float last = 0;
        for (int i = 0; i < 12; ++i) {
            Node* title = titles->GetChildByTag(i);
            ASSERT_NE(title, nullptr);
            const bool hidden = kind.hidden.count(i) != 0;
            title->SetVisible(!hidden);
            title->SetPositionX(hidden ? 0.0f : title->GetPosition().x - d);
            if (!hidden) {
                last = std::max(last, title->GetPosition().x);
            }
        }
        view->SetInnerContainerSize(Size(last + 300, view->GetContentSize().height));
        const std::string list = "list kind " + std::to_string(kind.kind);
        const std::vector<std::string> columns = ColumnFaults(list, titles, kListCells);
        faults.insert(faults.end(), columns.begin(), columns.end());
        AddRows(view, titles, "Textures/Img_Gray_Light.png", 3, kListCells);
        for (const std::string& f : Check()) {
            faults.push_back(list + ": " + f);
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Join(faults);
}

// The longest texts of the information query's columns: number, telephone, the four customer
// fields, title, date, results, calls, agent, memo (shortened from column 9 on).
const std::map<int, std::string> kQueryCells = {{1, "20"},
                                                {2, "01073183389"},
                                                {3, "고객센터 대표번호"},
                                                {4, "부산 해운대구"},
                                                {5, "20대 / 휴대폰 요금제"},
                                                {6, "VIP 우수"},
                                                {7, "2025 신규 가입 안내"},
                                                {8, "2025-11-09 15:47"},
                                                {9, "1.통화성공"},
                                                {10, "0001.재통화약속"},
                                                {11, "12"},
                                                {12, "박테스트"},
                                                {13, "신호 가나 받지 않..."}};

TEST_F(LayoutLegibilityTest, TheInformationQueryShowsWholeTitlesOverTheirColumns) {
    Node* root = Compose("csd/InformationQuery.csb");
    ASSERT_NE(root, nullptr);
    auto* view = dynamic_cast<ScrollView*>(Find(root, "#0/Img_Border/#0"));
    Node* titles = Find(root, "#0/#1/#0");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(titles, nullptr);
    std::vector<std::string> faults = ColumnFaults("information query", titles, kQueryCells);
    const Node* memo = titles->GetChildByTag(13);
    EXPECT_GE(view->GetInnerContainerSize().width,
              memo->GetPosition().x + TextWidth(kQueryCells.at(13), kRowFontSize))
        << "the rows end before the last column";
    AddRows(view, titles, "Textures/Img_Gray_Light.png", 3, kQueryCells);
    const std::vector<std::string> drawn = Check();
    faults.insert(faults.end(), drawn.begin(), drawn.end());
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Join(faults);
}

// The message box holds the longest message the console shows (the failed consult-code load
// at login, eight lines), and the download progress under it, in the box and clear of each
// other and of the buttons.
TEST_F(LayoutLegibilityTest, TheMessageBoxHoldsTheLongestMessage) {
    Node* root = Compose("csd/MessageBox.csb");
    ASSERT_NE(root, nullptr);
    auto* message = dynamic_cast<Text*>(Find(root, "#0/#1"));
    ASSERT_NE(message, nullptr);
    message->SetText(
        "데이터 베이스 조회 오류\n잠시 후 다시 시도해 주시거나\n관리자에게 문의해서 아래 내용을 "
        "확인하세요.\nKAVRO매니져 로그인 후 다음과 같이\n작업을 해 주세요.\n메뉴 -> 프리뷰 관리 -> "
        "상담코드 관리 -> 조회\n조회 값이 없으면 코드를 개별 등록해 주세요.\n프로그램은 로그아웃 "
        "됩니다.");
    Find(root, "#0/#2")->SetVisible(true);  // the download's bar and percentage
    Find(root, "#0/#3")->SetVisible(true);
    // Both buttons, placed as a two-button box places them: 20 units either side of the middle.
    Node* confirm = Find(root, "#0/#9100");
    Node* cancel = Find(root, "#0/#9101");
    const float half = Find(root, "#0")->GetContentSize().width * 0.5f;
    confirm->SetPositionX(half - 0.5f * confirm->GetContentSize().width - 20.0f);
    cancel->SetPositionX(half + 0.5f * cancel->GetContentSize().width + 20.0f);
    cancel->SetVisible(true);
    const std::vector<std::string> faults = Check();
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << Join(faults);
    const Rect bar = Find(root, "#0/#2")->GetBoundingBoxWorld();
    const Rect ok = Find(root, "#0/#9100")->GetBoundingBoxWorld();
    const Rect text = message->GetBoundingBoxWorld();
    EXPECT_FALSE(Overlap(bar, text)) << "the progress bar lies under the message";
    EXPECT_FALSE(Overlap(bar, ok)) << "the progress bar lies under the buttons";
}

// A field has one name wherever it is shown: the call screen's boxes, the lists' column titles
// and the search form.
TEST_F(LayoutLegibilityTest, EveryFieldHasOneNameOnEveryScreen) {
    struct Place {
        const char* file;
        const char* path;
    };
    const std::vector<std::pair<const char*, std::vector<Place>>> fields = {
        {"telephone number",
         {{"csd/LobbyScene.csb", "#0/CallInformationPanel/Txt_Info_0"},
          {"csd/ListData.csb", "#0/Panel_Title/Node_Title/#3"},
          {"csd/InformationQuery.csb", "#0/#1/#0/#2"},
          {"csd/CallAgain.csb", "#0/Txt_Caption_11"}}},
        {"customer field 1",
         {{"csd/LobbyScene.csb", "#0/CallInformationPanel/Txt_Info_1"},
          {"csd/ListData.csb", "#0/Panel_Title/Node_Title/#4"},
          {"csd/InformationQuery.csb", "#0/#1/#0/#3"},
          {"csd/CallAgain.csb", "#0/Txt_Caption_12"}}},
        {"customer field 2",
         {{"csd/LobbyScene.csb", "#0/CallInformationPanel/Txt_Info_2"},
          {"csd/ListData.csb", "#0/Panel_Title/Node_Title/#5"},
          {"csd/InformationQuery.csb", "#0/#1/#0/#4"},
          {"csd/CallAgain.csb", "#0/Txt_Caption_13"}}},
        {"customer field 3",
         {{"csd/LobbyScene.csb", "#0/CallInformationPanel/Txt_Info_3"},
          {"csd/ListData.csb", "#0/Panel_Title/Node_Title/#6"},
          {"csd/InformationQuery.csb", "#0/#1/#0/#5"},
          {"csd/CallAgain.csb", "#0/Txt_Caption_14"}}},
        {"customer field 4",
         {{"csd/LobbyScene.csb", "#0/CallInformationPanel/Txt_Info_4"},
          {"csd/ListData.csb", "#0/Panel_Title/Node_Title/#7"},
          {"csd/InformationQuery.csb", "#0/#1/#0/#6"},
          {"csd/CallAgain.csb", "#0/Txt_Caption_15"}}},
        {"call time",
         {{"csd/LobbyScene.csb", "#0/CallHistory/Panel_Title/Node_Title/#0"},
          {"csd/ListData.csb", "#0/Panel_Title/Node_Title/#8"},
          {"csd/InformationQuery.csb", "#0/#1/#0/#8"}}},
        {"agent",
         {{"csd/LobbyScene.csb", "#0/CallHistory/Panel_Title/Node_Title/#1"},
          {"csd/ListData.csb", "#0/Panel_Title/Node_Title/#9"},
          {"csd/InformationQuery.csb", "#0/#1/#0/#12"}}},
        {"call result",
         {{"csd/LobbyScene.csb", "#0/CallHistory/Panel_Title/Node_Title/#2"},
          {"csd/ListData.csb", "#0/Panel_Title/Node_Title/#10"},
          {"csd/InformationQuery.csb", "#0/#1/#0/#9"}}},
        {"consult result",
         {{"csd/LobbyScene.csb", "#0/CallHistory/Panel_Title/Node_Title/#3"},
          {"csd/ListData.csb", "#0/Panel_Title/Node_Title/#11"},
          {"csd/InformationQuery.csb", "#0/#1/#0/#10"}}},
        {"memo",
         {{"csd/LobbyScene.csb", "#0/CallHistory/Panel_Title/Node_Title/#4"},
          {"csd/InformationQuery.csb", "#0/#1/#0/#13"}}},
    };
    std::map<std::string, Node*> roots;
    for (const char* file : kLayouts) {
        LayoutNodeResult layout = LayoutLoader::CreateNode(file);
        ASSERT_TRUE(layout.ok()) << layout.error;
        m_pScene->AddChild(layout.root);
        roots[file] = layout.root;
    }
    std::set<std::string> names;
    for (const auto& [field, places] : fields) {
        std::string first;
        for (const Place& place : places) {
            const auto* label = dynamic_cast<const Text*>(Find(roots[place.file], place.path));
            ASSERT_NE(label, nullptr) << place.file << " " << place.path;
            if (first.empty()) {
                first = label->GetText();
                EXPECT_TRUE(names.insert(first).second)
                    << "\"" << first << "\" names two fields, the second " << field;
            }
            EXPECT_EQ(label->GetText(), first)
                << field << " is \"" << first << "\" elsewhere but \"" << label->GetText()
                << "\" in " << place.file << " " << place.path;
        }
    }
}

}  // namespace
}  // namespace kavro::engine::render::test
