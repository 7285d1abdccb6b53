// Creation of the main scene, its start-up sequence and its engine lifecycle callbacks.
#include <new>

#include "engine/debug_log.h"
#include "engine/file_utils.h"
#include "engine/layout/layout_loader.h"
#include "engine/settings_store.h"
#include "foundation/app_log.h"
#include "foundation/session_globals.h"
#include "foundation/session_reset.h"
#include "foundation/settings_keys.h"
#include "host/entry_handlers.h"
#include "protocol/popup_message.h"
#include "protocol/server_env.h"
#include "ui/host_port.h"
#include "ui/kavro_mobile.h"
#include "ui/layout_binder.h"
#include "ui/scene_handle.h"
#include "ui/scene_hooks.h"

using namespace kavro::engine;

// Creates the main scene in two stages and takes it down again. createScene() constructs the
// object, runs init() and hands out the scene only if that succeeded; otherwise it deletes the
// scene and leaves the reason in StartupError(). Inside init() the layouts are loaded first, then
// their widgets are bound, and near the end the callbacks that reach the scene from outside are
// installed. Those callbacks and g_pKavroMobile are withdrawn by the destructor, so their
// lifetimes must stay matched.
kavro_mobile* g_pKavroMobile = nullptr;

namespace {

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other globals. The reference is used for both reading and writing.
std::string& StartupErrorText() {
    static std::string text;  // UI thread
    return text;
}

}  // namespace

kavro_mobile* kavro_mobile::createScene() {
    // Fail keeps an existing text, so one left from an earlier attempt would hide the reason for
    // this one.
    StartupErrorText().clear();
    auto* scene = new (std::nothrow) kavro_mobile();
    if (scene == nullptr) {
        StartupErrorText() = "kavro_mobile: out of memory";
        return nullptr;
    }
    if (!scene->init()) {
        // Scene::init() can fail without going through Fail, so a general text is filled in.
        if (StartupErrorText().empty()) {
            StartupErrorText() = "kavro_mobile: the engine's scene initialisation failed";
        }
        AddLog("kavro_mobile::init failed: %s", StartupErrorText().c_str());
        DebugLog("kavro_mobile::init failed: %s", StartupErrorText().c_str());
        // Deleted directly, because the scene has not yet been handed to Autorelease. The
        // destructor also unregisters it if init() got far enough to set g_pKavroMobile.
        delete scene;
        return nullptr;
    }
    scene->Autorelease();
    return scene;
}

kavro_mobile* kavro_mobile::createScene(const std::string& resourceRoot) {
    // Must come first, since init() already loads layouts and textures.
    FileUtils::SetResourceRoot(resourceRoot);
    return createScene();
}

const std::string& kavro_mobile::StartupError() {
    return StartupErrorText();
}

kavro_mobile::~kavro_mobile() {
    if (g_pKavroMobile == this) {
        // What was started for this scene ends with it (the call, its run, queued requests).
        kavro::ui::CallIfSet(kavro::ui::SceneHooks().Get()->SceneDestroyed);
        // Nothing may reach a destroyed scene: the entry points and message table lose it too.
        kavro::host::EntryHandlers().Amend(
            [](kavro::host::CEntryHandlers& handlers) { handlers.ReturnNative = nullptr; });
        PopupMessageHooks().Uninstall();
        // Replies of work started for this scene find no scene from now on.
        kavro::ui::EndSceneGeneration(m_nSceneGeneration);
        g_pKavroMobile = nullptr;
        // A session does not outlive its console: a later scene starts as the program does.
        m_bLoggedIn = false;
        ResetSessionGlobals();
    }
    if (m_pLoadingAction != nullptr) {
        m_pLoadingAction->Release();
        m_pLoadingAction = nullptr;
    }
    if (m_pTouchWidget != nullptr) {
        m_pTouchWidget->Release();
        m_pTouchWidget = nullptr;
    }
}

void kavro_mobile::onEnterTransitionDidFinish() {
    Scene::onEnterTransitionDidFinish();
    // The answer comes back through the ReturnNative handler, which init() has installed by then.
    kavro::ui::HostPort().Get()->CheckPermission();
}

void kavro_mobile::onExit() {
    Scene::onExit();
    if (m_pLoadingAction != nullptr) {
        m_pLoadingAction->Release();
        m_pLoadingAction = nullptr;
    }
}

// The first message wins, so the cause is not overwritten by failures that follow from it. The
// result is false in every case, so callers can write return Fail(...).
bool kavro_mobile::Fail(const std::string& message) {
    if (StartupErrorText().empty()) {
        StartupErrorText() = message;
    }
    return false;
}

// A binder may have no error of its own although the caller found something missing; the text is
// then built from its file name.
bool kavro_mobile::FailFrom(const kavro::ui::CLayoutBinder& binder) {
    return Fail(binder.Ok() ? binder.File() + ": layout contract broken" : binder.Error());
}

void kavro_mobile::ResetState() {
    m_nTouchZOrder = -1;
    m_pTouchWidget = nullptr;
    m_nListPopupTarget = -1;
    ResetSessionMarks();
    m_pSideItem = nullptr;
    m_nSideIndex = 0;
    m_nConfirmAction = CONFIRM_NONE;
    m_nOkAction = OK_QUIT;
    m_bNextAfterResult = false;
    m_strCallNumber.clear();
    m_strSelectKey.clear();
    m_strPreviewTitle.clear();
    m_vtListPopupItem.clear();
    m_vtRemoveFile.clear();
}

// The panel of a screen is the child with tag 0. The root is attached and the screen filled in
// only after that panel is found, so a failed load leaves screen unchanged.
bool kavro_mobile::LoadScreen(CScreen& screen, const char* file, int z, bool hide) {
    LayoutNodeResult loaded = LayoutLoader::CreateNode(file);
    if (!loaded.ok()) {
        return Fail(loaded.error.empty() ? std::string(file) + ": cannot be loaded" : loaded.error);
    }
    kavro::ui::CLayoutBinder binder(file, loaded.root);
    auto* panel = binder.ByTag<Widget>(loaded.root, 0);
    if (panel == nullptr) {
        return FailFrom(binder);
    }
    AddChild(loaded.root, z);
    // With hide false the visibility set in the layout file is kept, which is what lets
    // LoadAllScreens check that NoTouchArea starts hidden.
    if (hide) {
        loaded.root->SetVisible(false);
    }
    screen.pRoot = loaded.root;
    screen.pPanel = panel;
    return true;
}

// The z values stack the screens: search popups at 2, the exit popup at 3, the list popup at 4,
// the message box at 5 and the loading screen on top at 6. The Bind calls stand directly after the
// load they depend on.
bool kavro_mobile::LoadAllScreens() {
    if (!LoadScreen(m_Login, "csd/LoginScene.csb", 0, false) ||
        !LoadScreen(m_Lobby, "csd/LobbyScene.csb", 0, true) ||
        !LoadScreen(m_NoTouchArea, "csd/NoTouchArea.csb", 0, false)) {
        return false;
    }
    m_Login.pRoot->SetVisible(true);
    // The blocker must start hidden, or the login form could never be touched.
    if (m_NoTouchArea.pRoot->IsVisible()) {
        return Fail("csd/NoTouchArea.csb: the root must start hidden");
    }
    m_NoTouchArea.pPanel->SetGlobalZOrder(kTouchBlockZ);
    m_NoTouchArea.pPanel->SetTouchEnabled(true);
    // While the root is shown, the panel takes touches and does not pass them on to the widgets
    // under it.
    m_NoTouchArea.pPanel->SetSwallowTouches(true);

    if (!LoadScreen(m_PreviewData, "csd/PreviewData.csb", 0, true) ||
        !LoadScreen(m_ListData, "csd/ListData.csb", 1, true)) {
        return false;
    }
    if (!BindListData()) {
        return false;
    }
    if (!LoadScreen(m_SelectPreviewData, "csd/SelectPreviewData.csb", 2, true) ||
        !LoadScreen(m_ListPopup, "csd/ListPopup.csb", 4, true) ||
        !LoadScreen(m_CallAgain, "csd/CallAgain.csb", 2, true) ||
        !LoadScreen(m_ExitAndLogoutPopup, "csd/ExitAndLogoutPopup.csb", 3, true) ||
        !LoadScreen(m_CallCompleted, "csd/CallCompleted.csb", 2, true) ||
        !LoadScreen(m_InformationQuery, "csd/InformationQuery.csb", 0, true)) {
        return false;
    }
    if (!BindInformationQuery()) {
        return false;
    }
    if (!LoadScreen(m_MessageBox, "csd/MessageBox.csb", 5, true) ||
        !LoadScreen(m_Loading, "csd/Loading.csb", 6, true)) {
        return false;
    }
    LayoutTimelineResult timeline = LayoutLoader::CreateTimeline("csd/Loading.csb");
    if (!timeline.ok()) {
        return Fail(timeline.error.empty() ? "csd/Loading.csb: no animation timeline"
                                           : timeline.error);
    }
    m_pLoadingAction = timeline.timeline;
    // The scene takes its own reference so that the timeline lasts until it is played; onExit or
    // the destructor gives it back.
    m_pLoadingAction->Retain();
    return LoadScreen(m_OptionPopup, "csd/OptionPopup.csb", 2, true) &&
           LoadScreen(m_InOption, "csd/InOption.csb", 4, true);
}

bool kavro_mobile::init() {
    // The engine's own scene, then this one in its starting state, then its screens and the
    // hand-overs of the layers around it.
    return Scene::init() && BecomeTheMainScene() && CreateBackground() && LoadAllScreens() &&
           BindScreens() && PrepareForms() && ConnectToTheHost() && StartHousekeeping();
}

bool kavro_mobile::BecomeTheMainScene() {
    g_pKavroMobile = this;
    m_nSceneGeneration = kavro::ui::BeginSceneGeneration();
    m_UiThreadId = std::this_thread::get_id();
    ResetState();
    // The login keys and the stored server address.
    m_vtLoginKey = {S_USER_ID, S_SVC_ID, S_AGENT_ID, ""};
    g_strDBServerIP.Set(SettingsStore::Instance().GetStringForKey(S_DB_SERVER_IP, ""));
    g_SrvEnv.SetAddress(g_strDBServerIP.Get());
    return true;
}

bool kavro_mobile::CreateBackground() {
    // The dark full-screen background.
    auto* background = ImageView::Create("Textures/Img_White.png");
    if (background == nullptr) {
        return Fail("kavro_mobile: the background image cannot be created");
    }
    background->SetScale9Enabled(true);
    background->SetContentSize(Size(kDesignWidth, kDesignHeight));
    background->SetPosition(0.0f, 0.0f);
    background->SetAnchorPoint(Vec2(0.0f, 0.0f));
    background->SetColor(Color3B(25, 25, 25));
    AddChild(background, 0, 0);
    m_pBackground = background;
    return true;
}

bool kavro_mobile::BindScreens() {
    // The lobby's widgets, then the last screen; the call screen's frames, result fields and
    // count rows; the popups, options, edit boxes and touch handlers; the call history list and
    // the ListData column positions.
    return BindLobby() && LoadScreen(m_EraseRecord, "csd/EraseRecord.csb", 3, true) &&
           BindLobbyIndicators() && BindCallScreen() && BindPopups() && BindOptions() &&
           CreateEditBoxes() && InstallTouchHandlers() && BindCallHistory();
}

bool kavro_mobile::PrepareForms() {
    // The stored option values, the device panel, the forms' dates and the customer model.
    LoadOptionValues();
    FillDeviceInformation();
    ClearCallAgainScreen();
    ClearCallCompletedScreen();
    std::lock_guard<std::mutex> lock(m_ModelMutex);
    m_vtCallInfoText.assign(m_vtCallInfoEdit.size(), std::string());
    return true;
}

bool kavro_mobile::ConnectToTheHost() {
    // The result-code messages ask the scene about the login panel and mark logouts; the host's
    // permission answer reaches ReturnNative.
    RefreshLoginMirror();
    PopupMessageHooks().Install(CPopupMessageHooks{
        [this] { return IsLoginPanelVisible(); },
        [this] { m_bLogout = true; },
    });
    kavro::host::EntryHandlers().Amend([](kavro::host::CEntryHandlers& handlers) {
        handlers.ReturnNative = [](int type, const std::string& text) {
            if (g_pKavroMobile != nullptr) {
                g_pKavroMobile->ReturnNative(type, text);
            }
        };
    });
    return true;
}

bool kavro_mobile::StartHousekeeping() {
    // Storage housekeeping: log retention, then the free-disk watch.
    const auto hooks = kavro::ui::SceneHooks().Get();
    kavro::ui::CallIfSet(hooks->RemoveOldLogs);
    kavro::ui::CallIfSet(hooks->StartFreeDiskWatch);
    return true;
}
