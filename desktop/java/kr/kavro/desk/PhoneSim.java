package kr.kavro.desk;

import java.nio.file.Path;
import java.time.LocalDateTime;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.TimeUnit;

/**
 * The simulated telephone: one call at a time, outbound (SendCall) or incoming (the control
 * command "incoming"). Its events reach the console on threads of their own, never under the
 * phone's lock, since the console may call back into the host while handling them.
 *
 * <p>Outbound: rings; the far end answers after the answer delay (never when it is negative),
 * talks for the talk time (until hang-up when negative), and an unanswered call gives up after
 * the ring timeout. DropCall or "hangup" end the call at once. When it ends, the call log gets an
 * entry and, while phone-state events are registered, DisconnectCall is called with the first
 * SendCall argument.
 *
 * <p>Incoming: SendIncomingNumber while ringing, SendInboundOffhook on answer, DisconnectCall with
 * the SendInboundFile text (empty when none came) when an answered call ends. A call that rings
 * out unanswered is only logged as missed. Events are reported only while registered.
 */
final class PhoneSim {
    enum State { IDLE, DIALING, TALKING_OUT, RINGING_IN, TALKING_IN }

    /**
     * How the end of a call reaches the console: once with its text (a sound host), twice with
     * the same text one after the other on one thread (a host that ends a call twice), or once
     * with an empty text (a host that lost the text, as some Android versions do).
     */
    enum EndReport { ONCE, TWICE, EMPTY }

    private static final class Call {
        final long id;
        final boolean outbound;
        final String number;   // as dialled (outbound) or as reported (incoming)
        final LocalDateTime start;
        String recordInfo;     // what DisconnectCall carries back
        long answeredAtMillis = -1;
        Path recording;

        Call(long id, boolean outbound, String number, String recordInfo) {
            this.id = id;
            this.outbound = outbound;
            this.number = number;
            this.recordInfo = recordInfo;
            this.start = LocalDateTime.now();
        }
    }

    private final DeskHost host;
    private final ScheduledExecutorService timers = Executors.newSingleThreadScheduledExecutor(r -> {
        Thread t = new Thread(r, "desk-phone-timer");
        t.setDaemon(true);
        return t;
    });

    // All below guarded by this.
    private State state = State.IDLE;
    private Call current;
    private long nextId = 1;
    private long answerDelayMs = 1000;
    private long talkTimeMs = -1;
    private long ringTimeoutMs = 60000;
    private boolean busy;        // another call the console does not know about
    private boolean recording = true;
    private boolean registered;  // registerPhoneState(true) received
    private EndReport endReport = EndReport.ONCE;

    PhoneSim(DeskHost host) { this.host = host; }

    synchronized void setAnswerDelay(long ms) { answerDelayMs = ms; }
    synchronized void setTalkTime(long ms) { talkTimeMs = ms; }
    synchronized void setRingTimeout(long ms) { ringTimeoutMs = Math.max(0, ms); }
    synchronized void setBusy(boolean on) { busy = on; }
    synchronized void setRecording(boolean on) { recording = on; }
    synchronized void setRegistered(boolean on) { registered = on; }
    synchronized void setEndReport(EndReport mode) { endReport = mode; }
    /** Back to the start-up settings; a call in progress is dropped without any report. */
    synchronized void reset() {
        state = State.IDLE;
        current = null;
        answerDelayMs = 1000;
        talkTimeMs = -1;
        ringTimeoutMs = 60000;
        busy = false;
        recording = true;
        registered = false;
        endReport = EndReport.ONCE;
    }

    synchronized boolean isIdle() { return !busy && state == State.IDLE; }
    synchronized State state() { return state; }

    synchronized String status() {
        return "state=" + state + " busy=" + onOff(busy) + " record=" + onOff(recording)
            + " registered=" + onOff(registered) + " answer-delay=" + answerDelayMs
            + " talk-time=" + talkTimeMs + " ring-timeout=" + ringTimeoutMs
            + " end-report=" + endReport.name().toLowerCase(java.util.Locale.ROOT)
            + (current == null ? "" : " number=" + current.number);
    }

    private static String onOff(boolean b) { return b ? "on" : "off"; }

    // ---- outbound ----

    void sendCall(String recordInfo, String dialNumber) {
        boolean rejected;
        boolean report;
        EndReport mode;
        synchronized (this) {
            rejected = busy || state != State.IDLE;
            report = registered;
            mode = endReport;
            if (!rejected) {
                current = new Call(nextId++, true, dialNumber, recordInfo);
                state = State.DIALING;
                final long id = current.id;
                if (answerDelayMs >= 0) {
                    timers.schedule(() -> answer(id), answerDelayMs, TimeUnit.MILLISECONDS);
                }
                timers.schedule(() -> end(id, "no-answer", true), ringTimeoutMs, TimeUnit.MILLISECONDS);
            }
        }
        if (rejected) {
            host.journal().add("call-rejected", dialNumber, recordInfo);
            if (report) {
                reportEnd(recordInfo, mode);
            }
            return;
        }
        host.journal().add("call", dialNumber, recordInfo);
    }

    void dropCall(String number) {
        long id;
        synchronized (this) {
            id = current == null ? -1 : current.id;
        }
        host.journal().add("drop", number == null ? "" : number);
        if (id >= 0) {
            end(id, "drop", false);
        }
    }

    // ---- incoming ----

    /** The phone starts ringing with number; false when the line is in use. */
    boolean incoming(String number) {
        boolean report;
        synchronized (this) {
            if (busy || state != State.IDLE) {
                return false;
            }
            current = new Call(nextId++, false, number, "");
            state = State.RINGING_IN;
            report = registered;
            final long id = current.id;
            timers.schedule(() -> end(id, "missed", true), ringTimeoutMs, TimeUnit.MILLISECONDS);
        }
        host.journal().add("incoming", number);
        if (report) {
            host.report("SendIncomingNumber", c -> c.sendIncomingNumber(number));
        }
        return true;
    }

    void sendInboundFile(String recordInfo) {
        synchronized (this) {
            if (current != null && !current.outbound) {
                current.recordInfo = recordInfo == null ? "" : recordInfo;
            }
        }
        host.journal().add("inbound-file", recordInfo);
    }

    /** The agent (incoming) or the far end (outbound) answers now; false when nothing rings. */
    boolean answerNow() {
        long id;
        synchronized (this) {
            if (state != State.DIALING && state != State.RINGING_IN) {
                return false;
            }
            id = current.id;
        }
        return answer(id);
    }

    /** Ends the current call from the far end; false when there is none. */
    boolean hangUpNow() {
        long id;
        synchronized (this) {
            if (current == null) {
                return false;
            }
            id = current.id;
        }
        end(id, "hangup", false);
        return true;
    }

    // ---- transitions ----

    private boolean answer(long id) {
        boolean inbound;
        boolean report;
        String number;
        synchronized (this) {
            if (current == null || current.id != id
                || (state != State.DIALING && state != State.RINGING_IN)) {
                return false;
            }
            inbound = state == State.RINGING_IN;
            state = inbound ? State.TALKING_IN : State.TALKING_OUT;
            current.answeredAtMillis = System.currentTimeMillis();
            if (recording) {
                String plain = host.plainNumber(current.number);
                String contact = host.contacts().find(plain);
                String name = contact.isEmpty() ? current.number : contact;
                boolean twoNumber = current.number.startsWith("*") || current.number.endsWith("#");
                current.recording = host.recorder().start(name, twoNumber, LocalDateTime.now());
            }
            if (!inbound && talkTimeMs >= 0) {
                timers.schedule(() -> end(id, "remote-hangup", false), talkTimeMs, TimeUnit.MILLISECONDS);
            }
            report = registered;
            number = current.number;
        }
        host.journal().add("answered", number);
        if (inbound && report) {
            host.report("SendInboundOffhook", NativeConsole::sendInboundOffhook);
        }
        return true;
    }

    /** Ends call id. ringOnly: only when it is still ringing (ring timeout). */
    private void end(long id, String reason, boolean ringOnly) {
        Call call;
        boolean report;
        long talkMillis;
        EndReport mode;
        synchronized (this) {
            if (current == null || current.id != id) {
                return;
            }
            if (ringOnly && state != State.DIALING && state != State.RINGING_IN) {
                return;
            }
            call = current;
            talkMillis = call.answeredAtMillis < 0 ? 0 : System.currentTimeMillis() - call.answeredAtMillis;
            current = null;
            state = State.IDLE;
            // An incoming call that was never answered is a missed call, not a call end.
            report = registered && (call.outbound || call.answeredAtMillis >= 0);
            mode = endReport;
        }
        host.recorder().finish(call.recording, talkMillis);
        host.callLog().add(new CallLog.Entry(call.number, call.outbound ? "OUT" : "IN", call.start,
                                             (int) (talkMillis / 1000)));
        host.journal().add("call-end", reason, call.number, Long.toString(talkMillis / 1000),
                           call.recording == null ? "" : call.recording.toString());
        if (report) {
            reportEnd(call.recordInfo, mode);
        }
    }

    /** DisconnectCall on a thread of its own, as mode says. */
    private void reportEnd(String info, EndReport mode) {
        host.reportCallEnd(mode == EndReport.EMPTY ? "" : info, mode == EndReport.TWICE ? 2 : 1);
    }
}
