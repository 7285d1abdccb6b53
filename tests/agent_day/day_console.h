// The console under test for one day, touched only at its outside edges: fingers on the screen
// through the engine's touch dispatch, typing into edit boxes, the application's background and
// foreground, the desktop host's control commands (the phone), kavro-sim's control port (the
// server), the settings store and the time-limit seams; and read-only looks at what the screen
// shows. Nothing here reads or calls the call workflows.
//
// A day starts fresh: a kavro-sim of its own (its data, a journal file), a version-list server,
// the phone reset, the data folder's record files removed, the settings store emptied and the
// application launched as the host does it. It ends with the application destroyed and the
// day's record (day_record.h) collected.
//
// Threads: the driver's thread, which is the console's UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/agent_day/day_events.h"
#include "tests/agent_day/day_record.h"

class kavro_mobile;

namespace kavro::agentday {

// What the generator looks at before it picks the next event (the screen, the phone).
struct CDayView {
    bool alive = false;       // the application runs
    bool background = false;  // it is in the background
    bool blocked = false;     // the touch blocker is shown
    bool loginShown = false;
    bool sessionShown = false;  // the main screen instead of the login panel
    bool messageShown = false;
    bool messageTwoButtons = false;
    std::string messageText;
    bool exitPopupShown = false;
    bool listPopupShown = false;
    bool previewTitlesShown = false;
    bool customersShown = false;
    bool infoShown = false;
    bool recallFormShown = false;
    bool completedShown = false;
    // Rows a finger can reach now, per list (ListNames order is not implied: by name).
    size_t popupRows = 0, previewTitleRows = 0, customerRows = 0, infoRows = 0, historyRows = 0,
           completedTitleRows = 0;
    int sideIndex = 0;  // the side tab last chosen (the scene's navigation state)
    std::string callLabel;
    std::string statusLabel;
    std::string panelNumber;
    std::string memo;
    std::string resultLabel;
    std::string consultLabel;
    bool autoCall = false;
    bool twoNumber = false;
    std::string phoneState;  // the host's: IDLE, DIALING, TALKING_OUT, RINGING_IN, TALKING_IN
    bool busy = false;
    bool loggedInOnce = false;    // a login has succeeded in this day
    bool customerPicked = false;  // a customer came from a list in this day
};

class CDayConsole {
  public:
    // dataText: kavro-sim's data file for the day.
    explicit CDayConsole(std::string dataText);
    ~CDayConsole();
    CDayConsole(const CDayConsole&) = delete;
    CDayConsole& operator=(const CDayConsole&) = delete;

    // Everything fresh, then the application launched; waits (bounded) until the host has
    // answered the permission check. slowVersion: the version list trickles in over about a
    // second. False with the reason when a part cannot be started.
    bool Start(bool slowVersion, std::string* error);

    // Plays one event (index: its place in the sequence). Returns what happened, for the
    // run's log ("reached", "skipped: not shown", the host's reply...).
    std::string Play(const CDayEvent& event, size_t index);

    CDayView View();
    bool Alive() const { return m_bAlive; }

    // The end of the day: unless the application was closed, the phone is hung up and the
    // console left to settle (checked once more); then the application is destroyed, the
    // console's work waited for, and the day's record collected.
    CDayRecord Finish();

  private:
    struct CParts;

    void Pump(int ms);
    // Frames until quiet (everything idle for a few frames running) or limitMs; true if quiet.
    bool Settle(int limitMs);
    bool Quiet();
    void CheckQuietScreen(size_t index);
    void Note(CAgentNote note);
    void NoteQuiet();
    void Close();
    void Destroy();
    // The scene, after a look at it, when a finger can touch it; else nullptr and why not.
    kavro_mobile* SceneToTouch(std::string* skipped);
    std::string Tap(const std::string& name);
    std::string TapRow(const std::string& list, size_t row);
    std::string TypeInto(const std::string& arg);
    std::string Host(const std::string& command);
    std::string Login();

    std::string m_strDataText;
    std::unique_ptr<CParts> m_pParts;
    bool m_bAlive = false;
    bool m_bBackground = false;
    bool m_bBusy = false;
    int m_nTalkTimeMs = 0;
    bool m_bLoggedInOnce = false;
    bool m_bCustomerPicked = false;
    int64_t m_nClosedMs = -1;
    size_t m_nEvent = 0;
    size_t m_nHostJournalStart = 0;
    std::vector<CAgentNote> m_vtNotes;
    std::vector<CViolation> m_vtLive;
};

}  // namespace kavro::agentday
