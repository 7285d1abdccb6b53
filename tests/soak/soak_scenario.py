"""The scenario script of one console run of a soak (scenarios/README.md): log in, a one-second
no-answer limit, automatic calling through the soak's preview title, and the planned calls one
after the other. The desktop host's answer-delay, talk-time and ring-timeout make each call what
the plan says; a call is over when the host's call log has grown by one ("calls=N").

Automatic calling goes on by itself after a call the console hung up at its no-answer limit (it
registers "3.무응답" and dials the next customer). An answered call ends the automatic run, and
so does a call that the phone gave up ringing (taken for the agent's hang-up): then a quick result
("next" #1114, "no answer" #1113) registers it and dials on. The host's settings for a call are
therefore given before the tap that dials it, or, when the console dials it by itself, while the
call before it rings.

The drain scenario only logs in and waits for the soak's word (a contact added through the host's
control port) before it logs out: a logout is refused while the lobby's counter shows a record
left ("파일 전송 중이라서 ..."), so a passing drain proves the counter ended at 0.
"""

from soak_plan import UNANSWERED_LONG
from soak_servers import AGENT, TITLE

DONE_CONTACT = ("01000000000", "SOAKDONE")  # never dialled: the soak's "the sweep has finished"
HOLD = "600s"


def quote(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")


def login_steps():
    user, service, agent, password = AGENT
    return [
        "wait screen Login 30s",
        "type Login/#50 " + user,
        "type Login/#51 " + service,
        "type Login/#52 " + quote(agent),
        "type Login/#53 " + password,
        "tap Login/#100",
        "wait screen Lobby 30s",
        'wait text "대기중" 15s',
    ]


def settings(call):
    return [
        "host answer-delay %d" % call.answer_delay_ms,
        "host talk-time %d" % call.talk_ms,
        "host ring-timeout %d" % call.ring_timeout_ms,
    ]


def call_run(calls, auto_call_on):
    """The script for the planned calls (at least one); it holds at the end until killed."""
    steps = ["echo soak: a run of %d calls" % len(calls)] + login_steps()
    steps += [
        "echo soak: a one-second no-answer limit",
        "tap #1112",
        "wait screen InOption 10s",
        "type InOption/#12050 1",
        "tap InOption/#12104",
        "wait hidden InOption 10s",
    ]
    if not auto_call_on:
        steps.append("tap #1124")
    steps += [
        "echo soak: the preview title and its first customer (the chain then takes the next one not called yet)",
        "tap LobbyScene/SidePanel/#1105",
        "wait visible SelectPreviewData/#3100 15s",
        "tap-text " + quote(TITLE),
        "wait visible ListData/#4100 15s",
        "tap ListData/#4100[1]",
        "wait hidden ListData 10s",
    ]
    steps += settings(calls[0]) + ["tap #1101"]
    for j, call in enumerate(calls, start=1):
        following = calls[j] if j < len(calls) else None
        steps.append("echo soak: call %d of the run: %s" % (j, call.kind))
        steps.append("host status")
        if call.kind == UNANSWERED_LONG:
            # The console hangs up at the no-answer limit and dials on by itself. Its ring
            # outlasts the poll of the reply (0.1 s): the next call's settings go in while it
            # rings.
            steps.append('wait reply "state=DIALING" 60s')
            if following:
                steps += settings(following)
            steps.append("host status")
            steps.append('wait reply "calls=%d " 90s' % j)
            continue
        # An answered call ends the automatic run, and so does a phone that gives up ringing
        # (the console takes it for the agent's hang-up): a quick result dials on.
        limit = (max(call.answer_delay_ms, 0) + max(call.talk_ms, call.ring_timeout_ms)) // 1000
        steps.append('wait reply "calls=%d " %ds' % (j, min(limit + 60, 600)))
        if following:
            steps += settings(following)
            steps += ['wait text "대기중" 15s', "tap #1114" if call.answered else "tap #1113"]
    steps += ["echo soak: the planned calls are made", "host status",
              'wait reply "contacts=1 " %s' % HOLD]
    return "\n".join(steps) + "\n"


def drain_run():
    """Log in, wait for the soak's word, log out (refused while a record is left), quit."""
    steps = ["echo soak: the drain"] + login_steps()
    steps += [
        "host status",
        'wait reply "contacts=1 " %s' % HOLD,
        "echo soak: the sweep has finished; log out",
        "tap LobbyScene/SidePanel/#1110",
        "wait screen ExitAndLogoutPopup 15s",
        "tap ExitAndLogoutPopup/#8100",
        "wait screen Login 30s",
        "quit",
    ]
    return "\n".join(steps) + "\n"
