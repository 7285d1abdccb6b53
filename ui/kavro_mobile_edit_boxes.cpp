// The edit boxes of every screen. The layout files hold only their frames; the boxes are made
// here with their sizes, lengths and keyboards.
#include "engine/settings_store.h"
#include "foundation/session_globals.h"
#include "ui/kavro_mobile.h"
#include "ui/layout_binder.h"

using namespace kavro::engine;
using kavro::ui::CLayoutBinder;

namespace {

struct CEditBoxPlan {
    int tag;
    Node* host;
    Size size;
    Vec2 position;
    int maxLength;
    EditBox::InputMode mode;
    bool password = false;
    const char* placeholder = nullptr;
    bool centred = false;  // anchored at its centre instead of its bottom-left corner
};

constexpr EditBox::InputMode kNumeric = EditBox::InputMode::kNumeric;
constexpr EditBox::InputMode kSingleLine = EditBox::InputMode::kSingleLine;
constexpr EditBox::InputMode kAny = EditBox::InputMode::kAny;

}  // namespace

bool kavro_mobile::CreateEditBoxes() {
    CLayoutBinder callAgain("csd/CallAgain.csb", m_CallAgain.pRoot);
    CLayoutBinder completed("csd/CallCompleted.csb", m_CallCompleted.pRoot);
    CLayoutBinder query("csd/InformationQuery.csb", m_InformationQuery.pRoot);
    CLayoutBinder option("csd/OptionPopup.csb", m_OptionPopup.pRoot);
    CLayoutBinder erase("csd/EraseRecord.csb", m_EraseRecord.pRoot);
    CLayoutBinder inOption("csd/InOption.csb", m_InOption.pRoot);
    std::vector<Node*> callAgainFrames;
    for (int tag = 9; tag <= 15; ++tag) {
        callAgainFrames.push_back(callAgain.ByTag<Node>(m_CallAgain.pPanel, tag));
    }
    Node* completedFrom = completed.ByTag<Node>(m_CallCompleted.pPanel, 4);
    Node* completedTo = completed.ByTag<Node>(m_CallCompleted.pPanel, 5);
    Node* queryFrame = query.ByName<Node>(m_InformationQuery.pPanel, "Img_CallNumber_Bg");
    Node* ipFrame = option.ByName<Node>(option.ByName<Node>(m_OptionPopup.pPanel, "Img_Server_IP"),
                                        "Img_Bg_IP");
    Node* eraseFrom = erase.ByTag<Node>(m_EraseRecord.pPanel, 20);
    Node* eraseTo = erase.ByTag<Node>(m_EraseRecord.pPanel, 21);
    Node* waitFrame = inOption.ByTag<Node>(m_InOption.pPanel, 10);
    Node* ignoreFrame = inOption.ByTag<Node>(m_InOption.pPanel, 11);
    for (const CLayoutBinder* binder :
         {&callAgain, &completed, &query, &option, &erase, &inOption}) {
        if (!binder->Ok()) {
            return FailFrom(*binder);
        }
    }

    Node* login = m_Login.pPanel;
    const std::vector<Node*>& info = m_vtCallInfoFrame;
    const std::vector<CEditBoxPlan> plans{
        {50, login, {300, 80}, {260, 830}, 10, kSingleLine, false, "ID를 입력하세요."},
        {51, login, {300, 80}, {250, 744}, 10, kNumeric, false, "서비스 ID를 입력하세요."},
        {52, login, {300, 80}, {250, 658}, 10, kSingleLine, false, "상담원명을 입력하세요."},
        {53, login, {300, 80}, {250, 572}, 10, kSingleLine, true, "비밀번호를 입력하세요."},
        {1050, info[0], {282, 56}, {10, 2}, 15, kNumeric},
        {1051, info[1], {282, 56}, {10, 2}, 20, kSingleLine},
        {1052, info[2], {458, 56}, {10, 2}, 30, kSingleLine},
        {1053, info[3], {458, 56}, {10, 2}, 50, kSingleLine},
        {1054, info[4], {458, 56}, {10, 2}, 100, kSingleLine},
        {1055, info[5], {602, 208}, {10, 2}, 100, kAny},
        {5050, callAgainFrames[0], {170, 56}, {10, 2}, 8, kNumeric},
        {5051, callAgainFrames[1], {170, 56}, {10, 2}, 8, kNumeric},
        {5052, callAgainFrames[2], {404, 56}, {10, 2}, 18, kNumeric},
        {5053, callAgainFrames[3], {404, 56}, {10, 2}, 10, kSingleLine},
        {5054, callAgainFrames[4], {404, 56}, {10, 2}, 30, kSingleLine},
        {5055, callAgainFrames[5], {404, 56}, {10, 2}, 50, kSingleLine},
        {5056, callAgainFrames[6], {404, 56}, {10, 2}, 100, kSingleLine},
        {6050, completedFrom, {170, 56}, {10, 2}, 8, kNumeric},
        {6051, completedTo, {170, 56}, {10, 2}, 8, kNumeric},
        {7050, queryFrame, {314, 56}, {10, 2}, 18, kNumeric},
        {10050, ipFrame, {240, 56}, {0, 2}, 50, kSingleLine},
        {11050, eraseFrom, {356, 56}, {2, 2}, 8, kNumeric, false, "예)20200101"},
        {11051, eraseTo, {356, 56}, {2, 2}, 8, kNumeric, false, "예)20200101"},
        {12050, waitFrame, {56, 56}, {30, 30}, 2, kNumeric, false, nullptr, true},
        {12051, ignoreFrame, {56, 56}, {30, 30}, 2, kNumeric, false, nullptr, true},
    };

    m_vtLoginEdit.clear();
    m_vtCallInfoEdit.clear();
    m_vtCallAgainEdit.clear();
    m_vtCompletedDateEdit.clear();
    m_vtEraseDateEdit.clear();
    const SettingsStore& store = SettingsStore::Instance();
    for (const CEditBoxPlan& plan : plans) {
        EditBox* box = EditBox::Create(plan.size, "Textures/Img_Transparent.png");
        if (box == nullptr) {
            return Fail("kavro_mobile: edit box " + std::to_string(plan.tag) +
                        " cannot be created");
        }
        box->SetTag(plan.tag);
        box->SetFontName(kFont);
        box->SetFontSize(28.0f);
        box->SetFontColor(Color3B::White());
        box->SetMaxLength(plan.maxLength);
        box->SetInputMode(plan.mode);
        if (plan.password) {
            box->SetInputFlag(EditBox::InputFlag::kPassword);
        }
        if (plan.placeholder != nullptr) {
            box->SetPlaceHolder(plan.placeholder);
            box->SetPlaceholderFontName(kFont);
            box->SetPlaceholderFontSize(28.0f);
            box->SetPlaceholderFontColor(Color3B::Gray());
        }
        box->SetReturnType(EditBox::ReturnType::kDone);
        box->SetDelegate(this);
        box->SetVisible(true);
        box->SetAnchorPoint(plan.centred ? Vec2(0.5f, 0.5f) : Vec2(0.0f, 0.0f));
        box->SetPosition(plan.position);
        plan.host->AddChild(box);

        if (plan.tag >= 50 && plan.tag <= 53) {
            m_vtLoginEdit.push_back(box);
        } else if (plan.tag >= 1050 && plan.tag <= 1055) {
            m_vtCallInfoEdit.push_back(box);
        } else if (plan.tag >= 5050 && plan.tag <= 5056) {
            m_vtCallAgainEdit.push_back(box);
        } else if (plan.tag == 6050 || plan.tag == 6051) {
            m_vtCompletedDateEdit.push_back(box);
        } else if (plan.tag == 11050 || plan.tag == 11051) {
            m_vtEraseDateEdit.push_back(box);
        } else if (plan.tag == 7050) {
            m_pInfoQueryEdit = box;
        } else if (plan.tag == 10050) {
            m_pServerIPEdit = box;
        } else if (plan.tag == 12050) {
            m_pNoAnswerEdit = box;
        } else if (plan.tag == 12051) {
            m_pIgnoreCountEdit = box;
        }
    }

    // The login boxes start with the stored values of their keys; the password's key is
    // empty, so it starts empty.
    for (size_t i = 0; i < m_vtLoginEdit.size() && i < m_vtLoginKey.size(); ++i) {
        if (!m_vtLoginKey[i].empty()) {
            m_vtLoginEdit[i]->SetText(store.GetStringForKey(m_vtLoginKey[i], ""));
        }
    }
    m_pServerIPEdit->SetText(g_strDBServerIP.Get());
    return true;
}
