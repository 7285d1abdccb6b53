package kr.kavro.desk;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.CountDownLatch;

/**
 * The control language of the substitute host: one command per line, one reply line per
 * command, "OK" (possibly followed by details) or "ERR " and a reason. Used by the control
 * port, by start-up scripts and in-process by tests. The commands are listed in
 * desktop/README.md and by "help".
 */
public final class Control {
    /** Longest sleep a script may ask for, in milliseconds. */
    static final long MAX_SLEEP_MS = 60000;
    private static final CountDownLatch SHUTDOWN = new CountDownLatch(1);

    private Control() {}

    static final String HELP = "commands: status | reset | incoming NUMBER | answer | hangup"
        + " | answer-delay MS | talk-time MS | ring-timeout MS | busy on|off | wifi on|off"
        + " | record on|off | disk-free PERCENT|auto | contact NUMBER NAME | contact-remove NUMBER"
        + " | contacts-clear | contact-delay MS | permission TYPE [TEXT] | send-data KEY [VALUE]"
        + " | init TYPE [TEXT] | log TEXT | find-address [NAME] | sim-operator CODE | maker NAME"
        + " | end-report once|twice|empty | disconnect [TEXT] | journal | sleep MS | shutdown";

    /** Runs one command line and returns its reply. */
    public static String execute(String line) {
        if (!DeskHost.started()) {
            return "ERR host not started";
        }
        try {
            return run(DeskHost.get(), line == null ? "" : line.strip());
        } catch (NumberFormatException e) {
            return "ERR not a number: " + e.getMessage();
        } catch (RuntimeException e) {
            return "ERR " + e;
        }
    }

    private static String run(DeskHost host, String line) {
        if (line.isEmpty()) {
            return "ERR empty command";
        }
        int space = line.indexOf(' ');
        String cmd = space < 0 ? line : line.substring(0, space);
        String rest = space < 0 ? "" : line.substring(space + 1).strip();
        PhoneSim phone = host.phone();
        switch (cmd) {
            case "help":
                return "OK " + HELP;
            case "reset":
                phone.reset();
                host.reset();
                return "OK";
            case "status":
                return "OK " + phone.status() + " wifi=" + (host.wifi() ? "on" : "off")
                    + " sim-operator=" + host.simOperator() + " maker=" + host.recorder().maker()
                    + " contacts=" + host.contacts().size() + " calls=" + host.callLog().logged()
                    + " call-log=" + host.callLog().kept()
                    + " installs=" + host.installs() + " reports=" + host.reportsInFlight();
            case "incoming":
                if (rest.isEmpty()) {
                    return "ERR incoming needs a number";
                }
                return phone.incoming(rest) ? "OK" : "ERR line busy";
            case "answer":
                return phone.answerNow() ? "OK" : "ERR nothing is ringing";
            case "hangup":
                return phone.hangUpNow() ? "OK" : "ERR no call";
            case "answer-delay":
                phone.setAnswerDelay(Long.parseLong(rest));
                return "OK";
            case "talk-time":
                phone.setTalkTime(Long.parseLong(rest));
                return "OK";
            case "ring-timeout":
                phone.setRingTimeout(Long.parseLong(rest));
                return "OK";
            case "busy":
                phone.setBusy(onOff(rest));
                return "OK";
            case "wifi":
                host.setWifi(onOff(rest));
                return "OK";
            case "record":
                phone.setRecording(onOff(rest));
                return "OK";
            case "disk-free":
                host.setDiskFreeOverride("auto".equals(rest) ? -1 : percent(rest));
                return "OK";
            case "contact": {
                int sp = rest.indexOf(' ');
                if (sp <= 0) {
                    return "ERR contact needs a number and a name";
                }
                host.contacts().put(rest.substring(0, sp), rest.substring(sp + 1).strip());
                return "OK";
            }
            case "contact-remove":
                host.contacts().remove(rest);
                return "OK";
            case "contacts-clear":
                host.contacts().clear();
                return "OK";
            case "contact-delay":
                host.setContactDelay(Long.parseLong(rest));
                return "OK";
            case "permission": {
                String[] p = rest.split(" ", 2);
                host.setPermission(Integer.parseInt(p[0]), p.length > 1 ? p[1] : "");
                return "OK";
            }
            case "send-data": {
                String[] p = rest.split(" ", 2);
                if (p[0].isEmpty()) {
                    return "ERR send-data needs a key";
                }
                host.console().sendData(DeskHost.utf8(p[0]), DeskHost.utf8(p.length > 1 ? p[1] : ""));
                return "OK";
            }
            case "init": {
                String[] p = rest.split(" ", 2);
                host.console().initNativeApp(Integer.parseInt(p[0]), DeskHost.utf8(p.length > 1 ? p[1] : ""));
                return "OK";
            }
            case "log":
                host.console().addToNativeLog(DeskHost.utf8(rest));
                return "OK";
            case "find-address":
                host.console().callbackFindAddress(DeskHost.utf8(rest));
                return "OK";
            case "sim-operator":
                if (rest.isEmpty() || rest.contains(" ")) {
                    return "ERR sim-operator needs one code";
                }
                host.setSimOperator(rest);
                return "OK";
            case "maker":
                if (rest.isEmpty() || rest.contains(" ")) {
                    return "ERR maker needs one name";
                }
                host.setMaker(rest);
                return "OK";
            case "end-report":
                switch (rest) {
                    case "once":
                        phone.setEndReport(PhoneSim.EndReport.ONCE);
                        return "OK";
                    case "twice":
                        phone.setEndReport(PhoneSim.EndReport.TWICE);
                        return "OK";
                    case "empty":
                        phone.setEndReport(PhoneSim.EndReport.EMPTY);
                        return "OK";
                    default:
                        return "ERR end-report once, twice or empty";
                }
            case "disconnect":
                host.reportCallEnd(rest, 1);
                return "OK";
            case "journal":
                return "OK " + host.journal().file();
            case "sleep": {
                long ms = Long.parseLong(rest);
                if (ms < 0 || ms > MAX_SLEEP_MS) {
                    return "ERR sleep between 0 and " + MAX_SLEEP_MS + " ms";
                }
                try {
                    Thread.sleep(ms);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                    return "ERR interrupted";
                }
                return "OK";
            }
            case "shutdown":
                SHUTDOWN.countDown();
                return "OK";
            default:
                return "ERR unknown command: " + cmd;
        }
    }

    private static boolean onOff(String v) {
        if ("on".equals(v)) {
            return true;
        }
        if ("off".equals(v)) {
            return false;
        }
        throw new IllegalArgumentException("expected on or off, got '" + v + "'");
    }

    private static int percent(String v) {
        int p = Integer.parseInt(v);
        if (p < 0 || p > 100) {
            throw new IllegalArgumentException("percent out of range: " + p);
        }
        return p;
    }

    /** Runs a script file: one command per line; blank lines and lines starting with # skipped. */
    static void runScript(Path file) {
        List<String> lines;
        try {
            lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        } catch (IOException e) {
            System.err.println("kavro-desk: script " + file + ": " + e);
            return;
        }
        for (String raw : lines) {
            String line = raw.strip();
            if (line.isEmpty() || line.startsWith("#")) {
                continue;
            }
            String reply = execute(line);
            DeskHost.get().journal().add("control", line, reply);
            if ("shutdown".equals(line)) {
                return;
            }
        }
    }

    /** Blocks until a "shutdown" command arrives. */
    static void awaitShutdown() throws InterruptedException { SHUTDOWN.await(); }
}
