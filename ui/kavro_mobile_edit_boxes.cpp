// The edit boxes of every screen. The layout files hold only their frames; the boxes are made
// here with their sizes, lengths and keyboards.
#include "engine/settings_store.h"
#include "foundation/session_globals.h"
#include "ui/kavro_mobile.h"
#include "ui/layout_binder.h"
#include "ui/tags.h"

using namespace kavro::engine;
using kavro::ui::CLayoutBinder;

namespace {

// Builds the console's edit boxes from two tables, one describing each box and one telling which
// member keeps it. CreateEditBoxes first has FindEditBoxFrames look up the host nodes, then makes
// each planned box, attaches it to its host and files it under the slot whose tag range holds its
// tag. Boxes of one range are appended in plan order, and that order is the index by which other
// code reads them, such as m_vtCallAgainEdit[2] for the number. The layouts must be loaded and the
// call screen's frames bound beforehand. A missing frame or box ends the work with false and an
// error text.
struct CEditBoxPlan {
    int tag;
    Node* host;
    Size size;
    Vec2 position;
    int maxLength;
    EditBox::InputMode mode;
    // The fields from here on have defaults, so most rows of the plan table can leave them out.
    bool password = false;
    const char* placeholder = nullptr;
    bool centred = false;  // anchored at its centre instead of its bottom-left corner
};

constexpr EditBox::InputMode kNumeric = EditBox::InputMode::kNumeric;
constexpr EditBox::InputMode kSingleLine = EditBox::InputMode::kSingleLine;
constexpr EditBox::InputMode kAny = EditBox::InputMode::kAny;

// Where the boxes of a range of tags are kept: appended to a list, or as the one box.
struct CEditBoxSlot {
    int firstTag;
    // Inclusive: a box whose tag equals lastTag still belongs to the slot.
    int lastTag;
    // Exactly one of list and single is set. The filing loop writes through single whenever list
    // is null.
    std::vector<EditBox*>* list;
    EditBox** single;
};

// A box as plan describes it, not yet placed; nullptr when the engine cannot make one.
EditBox* MakeEditBox(const CEditBoxPlan& plan, EditBoxDelegate* delegate) {
    EditBox* box = EditBox::Create(plan.size, "Textures/Img_Transparent.png");
    if (box == nullptr) {
        return nullptr;
    }
    box->SetTag(plan.tag);
    box->SetFontName(kavro_mobile::kFont);
    box->SetFontSize(28.0f);
    box->SetFontColor(Color3B::White());
    box->SetMaxLength(plan.maxLength);
    box->SetInputMode(plan.mode);
    if (plan.password) {
        box->SetInputFlag(EditBox::InputFlag::kPassword);
    }
    // Without a placeholder text its font and colour are not set either.
    if (plan.placeholder != nullptr) {
        box->SetPlaceHolder(plan.placeholder);
        box->SetPlaceholderFontName(kavro_mobile::kFont);
        box->SetPlaceholderFontSize(28.0f);
        box->SetPlaceholderFontColor(Color3B::Gray());
    }
    box->SetReturnType(EditBox::ReturnType::kDone);
    box->SetDelegate(delegate);
    box->SetVisible(true);
    // The anchor decides what the position means. A centred 56 by 56 box at {30, 30} covers 2 to
    // 58 on both axes; for the other boxes the position is the bottom-left corner.
    box->SetAnchorPoint(plan.centred ? Vec2(0.5f, 0.5f) : Vec2(0.0f, 0.0f));
    box->SetPosition(plan.position);
    return box;
}

}  // namespace

// The frames of the layouts that hold the boxes made by code.
struct kavro_mobile::CEditBoxFrames {
    std::vector<Node*> callAgain;  // the recall search's seven fields
    Node* completedFrom = nullptr;
    Node* completedTo = nullptr;
    Node* query = nullptr;
    Node* serverAddress = nullptr;
    Node* eraseFrom = nullptr;
    Node* eraseTo = nullptr;
    Node* wait = nullptr;
    Node* ignore = nullptr;
};

// Needs the root and panel of all six screens, so LoadScreen must have succeeded for each of them,
// including EraseRecord, which init() loads after the others.
bool kavro_mobile::FindEditBoxFrames(CEditBoxFrames& frames) {
    CLayoutBinder callAgain("csd/CallAgain.csb", m_CallAgain.pRoot);
    CLayoutBinder completed("csd/CallCompleted.csb", m_CallCompleted.pRoot);
    CLayoutBinder query("csd/InformationQuery.csb", m_InformationQuery.pRoot);
    CLayoutBinder option("csd/OptionPopup.csb", m_OptionPopup.pRoot);
    CLayoutBinder erase("csd/EraseRecord.csb", m_EraseRecord.pRoot);
    CLayoutBinder inOption("csd/InOption.csb", m_InOption.pRoot);
    // Tags 9 to 15 give indexes 0 to 6, so tag 9 hosts the first date and tag 15 the last customer
    // field. The plan table relies on this order.
    for (int tag = 9; tag <= 15; ++tag) {
        frames.callAgain.push_back(callAgain.ByTag<Node>(m_CallAgain.pPanel, tag));
    }
    frames.completedFrom = completed.ByTag<Node>(m_CallCompleted.pPanel, 4);
    frames.completedTo = completed.ByTag<Node>(m_CallCompleted.pPanel, 5);
    frames.query = query.ByName<Node>(m_InformationQuery.pPanel, "Img_CallNumber_Bg");
    frames.serverAddress = option.ByName<Node>(
        option.ByName<Node>(m_OptionPopup.pPanel, "Img_Server_IP"), "Img_Bg_IP");
    frames.eraseFrom = erase.ByTag<Node>(m_EraseRecord.pPanel, 20);
    frames.eraseTo = erase.ByTag<Node>(m_EraseRecord.pPanel, 21);
    frames.wait = inOption.ByTag<Node>(m_InOption.pPanel, 10);
    frames.ignore = inOption.ByTag<Node>(m_InOption.pPanel, 11);
    // The lookups above are not checked one by one; a failed one shows in its binder's Ok(). The
    // first failed binder in this list supplies the error, and the frames must not be used after
    // false is returned.
    for (const CLayoutBinder* binder :
         {&callAgain, &completed, &query, &option, &erase, &inOption}) {
        if (!binder->Ok()) {
            return FailFrom(*binder);
        }
    }
    return true;
}

bool kavro_mobile::CreateEditBoxes() {
    CEditBoxFrames frames;
    // Leaves before any box is made, so the plan table never sees a missing host.
    if (!FindEditBoxFrames(frames)) {
        return false;
    }
    namespace tag = kavro::ui::tag;
    Node* login = m_Login.pPanel;
    // Indexes 0 to 5 are used below without a size check, so six frames must have been bound
    // before this runs.
    const std::vector<Node*>& info = m_vtCallInfoFrame;
    const std::vector<Node*>& recall = frames.callAgain;
    // Columns are tag, host, size, position, maximum length, input mode, password, placeholder,
    // centred. Moving a row within its tag range changes the index of its box. The length 8 of the
    // date boxes matches the eight digits that the searches ask for.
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
        {5050, recall[0], {170, 56}, {10, 2}, 8, kNumeric},
        {5051, recall[1], {170, 56}, {10, 2}, 8, kNumeric},
        {5052, recall[2], {404, 56}, {10, 2}, 18, kNumeric},
        {5053, recall[3], {404, 56}, {10, 2}, 10, kSingleLine},
        {5054, recall[4], {404, 56}, {10, 2}, 30, kSingleLine},
        {5055, recall[5], {404, 56}, {10, 2}, 50, kSingleLine},
        {5056, recall[6], {404, 56}, {10, 2}, 100, kSingleLine},
        {6050, frames.completedFrom, {170, 56}, {10, 2}, 8, kNumeric},
        {6051, frames.completedTo, {170, 56}, {10, 2}, 8, kNumeric},
        {7050, frames.query, {314, 56}, {10, 2}, 18, kNumeric},
        {10050, frames.serverAddress, {240, 56}, {0, 2}, 50, kSingleLine},
        {11050, frames.eraseFrom, {356, 56}, {2, 2}, 8, kNumeric, false, "예)20200101"},
        {11051, frames.eraseTo, {356, 56}, {2, 2}, 8, kNumeric, false, "예)20200101"},
        {12050, frames.wait, {56, 56}, {30, 30}, 2, kNumeric, false, nullptr, true},
        {12051, frames.ignore, {56, 56}, {30, 30}, 2, kNumeric, false, nullptr, true},
    };
    // Both ends count, so first + 3 covers four boxes and first + 6 covers seven. A plan whose tag
    // lies in no range is still created and shown, but no member here points to it.
    const CEditBoxSlot slots[] = {
        {tag::kLoginEditFirst, tag::kLoginEditFirst + 3, &m_vtLoginEdit, nullptr},
        {tag::kCallInfoEditFirst, tag::kCallInfoEditFirst + 5, &m_vtCallInfoEdit, nullptr},
        {tag::kRecallEditFirst, tag::kRecallEditFirst + 6, &m_vtCallAgainEdit, nullptr},
        {tag::kCompletedEditFirst, tag::kCompletedEditFirst + 1, &m_vtCompletedDateEdit, nullptr},
        {tag::kEraseDateEditFirst, tag::kEraseDateEditFirst + 1, &m_vtEraseDateEdit, nullptr},
        {tag::kInformationEdit, tag::kInformationEdit, nullptr, &m_pInfoQueryEdit},
        {tag::kServerAddressEdit, tag::kServerAddressEdit, nullptr, &m_pServerIPEdit},
        {tag::kNoAnswerEdit, tag::kNoAnswerEdit, nullptr, &m_pNoAnswerEdit},
        {tag::kIgnoreCountEdit, tag::kIgnoreCountEdit, nullptr, &m_pIgnoreCountEdit},
    };

    // The lists are filled by appending, so leftovers from an earlier run would shift every index.
    // The single pointers need no reset because they are overwritten.
    for (const CEditBoxSlot& slot : slots) {
        if (slot.list != nullptr) {
            slot.list->clear();
        }
    }
    for (const CEditBoxPlan& plan : plans) {
        EditBox* box = MakeEditBox(plan, this);
        if (box == nullptr) {
            // Boxes attached so far stay with their hosts. The false result travels up through
            // init(), and createScene() then deletes the scene.
            return Fail("kavro_mobile: edit box " + std::to_string(plan.tag) +
                        " cannot be created");
        }
        // The host keeps the box. The lists and single members store plain pointers without a
        // reference of their own, so they are valid only as long as the box lives.
        plan.host->AddChild(box);
        for (const CEditBoxSlot& slot : slots) {
            if (plan.tag < slot.firstTag || plan.tag > slot.lastTag) {
                continue;
            }
            if (slot.list != nullptr) {
                slot.list->push_back(box);
            } else {
                *slot.single = box;
            }
        }
    }

    // The login boxes start with the stored values of their keys; the password's key is
    // empty, so it starts empty.
    const SettingsStore& store = SettingsStore::Instance();
    // Key i belongs to box i, so the order of m_vtLoginKey must follow the plan rows 50 to 53.
    // Testing both sizes keeps the loop inside the shorter list.
    for (size_t i = 0; i < m_vtLoginEdit.size() && i < m_vtLoginKey.size(); ++i) {
        if (!m_vtLoginKey[i].empty()) {
            // A key that was never stored yields the default, leaving the box empty.
            m_vtLoginEdit[i]->SetText(store.GetStringForKey(m_vtLoginKey[i], ""));
        }
    }
    // Relies on init() having put the stored address into the global before, and on the slot loop
    // having set this pointer.
    m_pServerIPEdit->SetText(g_strDBServerIP.Get());
    return true;
}
