package kr.kavro.desk;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Map;
import java.util.function.Consumer;

/**
 * The substitute host: carries out the host activity's static methods on a simulated phone and
 * delivers the console's configuration. One instance per JVM, started by the host activity
 * class once the native library is loaded.
 */
public final class DeskHost {
    private static volatile DeskHost instance; // set once under DeskHost.class

    private final DeskConfig config;
    private final NativeConsole console;
    private final Journal journal;
    private final Contacts contacts = new Contacts();
    private final CallLog callLog = new CallLog();
    private final Recorder recorder;
    private final PhoneSim phone;
    private volatile boolean wifi = true;
    private final java.util.concurrent.atomic.AtomicInteger installs =
        new java.util.concurrent.atomic.AtomicInteger();
    private volatile int diskFreeOverride = -1;   // percent, or -1 for the real file system
    private volatile long contactDelayMs = 0;
    private volatile int permissionType = 0;      // what CheckNativePermission reports
    private volatile String permissionText = "";
    private volatile String simOperator;          // SIM_OPERATOR as last delivered
    // Entry-point reports started by report() and not finished yet: a test that waits for the
    // console to be quiet waits for these too.
    private final java.util.concurrent.atomic.AtomicInteger reportsInFlight =
        new java.util.concurrent.atomic.AtomicInteger();
    private ControlServer controlServer;          // set in start

    private DeskHost(DeskConfig config, NativeConsole console) {
        this.config = config;
        this.console = console;
        this.journal = new Journal(config.journalFile());
        this.recorder = new Recorder(config.recordDir(), config.deviceCompany);
        this.phone = new PhoneSim(this);
        this.simOperator = config.simOperator;
    }

    /** Starts the host once; later calls keep the first instance. */
    public static synchronized void start(NativeConsole console) {
        if (instance != null) {
            return;
        }
        DeskConfig config = DeskConfig.fromSystemProperties();
        DeskHost host = new DeskHost(config, console);
        try {
            PrivateFiles.createDirectories(config.dataDir);
        } catch (IOException e) {
            System.err.println("kavro-desk: cannot create " + config.dataDir + ": " + e);
        }
        host.contacts.load(config.contactsFile());
        instance = host;
        host.journal.add("start", config.dataDir.toString());
        String jnu = System.getProperty("sun.jnu.encoding", "");
        if (!"UTF-8".equalsIgnoreCase(jnu)) {
            System.err.println("kavro-desk: file names are encoded as " + jnu
                               + "; run with LC_ALL=C.UTF-8 for Korean recording names");
            host.journal.add("warning", "file name encoding " + jnu);
        }
        if (config.controlPort >= 0) {
            try {
                host.controlServer = ControlServer.open(config.controlPort, config.controlPortFile());
            } catch (IOException e) {
                System.err.println("kavro-desk: no control port: " + e);
            }
        }
        if (config.controlScript != null) {
            Thread t = new Thread(() -> Control.runScript(Paths.get(config.controlScript)), "desk-script");
            t.setDaemon(true);
            t.start();
        }
    }

    /** The running host; fails when the host activity class was never loaded. */
    public static DeskHost get() {
        DeskHost h = instance;
        if (h == null) {
            throw new IllegalStateException("the host activity class has not been loaded");
        }
        return h;
    }

    static boolean started() { return instance != null; }

    DeskConfig config() { return config; }
    Journal journal() { return journal; }
    Contacts contacts() { return contacts; }
    CallLog callLog() { return callLog; }
    Recorder recorder() { return recorder; }
    PhoneSim phone() { return phone; }
    NativeConsole console() { return console; }
    int controlPort() { return controlServer == null ? -1 : controlServer.port(); }

    void setWifi(boolean on) { wifi = on; }
    boolean wifi() { return wifi; }
    void setDiskFreeOverride(int percent) { diskFreeOverride = percent; }
    void setContactDelay(long ms) { contactDelayMs = Math.max(0, ms); }
    void setPermission(int type, String text) {
        permissionType = type;
        permissionText = text == null ? "" : text;
    }

    String simOperator() { return simOperator; }

    /** Another SIM: the operator code is delivered to the console at once (SendData). */
    void setSimOperator(String code) {
        simOperator = code;
        console.sendData(utf8("SIM_OPERATOR"), utf8(code));
    }

    /** Another maker's phone: its recorder's naming, and DEVICE_COMPANY delivered at once. */
    void setMaker(String maker) {
        recorder.setMaker(maker);
        console.sendData(utf8("DEVICE_COMPANY"), utf8(maker));
    }

    /**
     * Back to the start-up settings (contacts emptied; the call log is kept). A SIM operator or
     * maker changed at run time is delivered again with its start-up value.
     */
    void reset() {
        wifi = true;
        diskFreeOverride = -1;
        contactDelayMs = 0;
        setPermission(0, "");
        contacts.clear();
        if (!config.simOperator.equals(simOperator)) {
            setSimOperator(config.simOperator);
        }
        if (!config.deviceCompany.equals(recorder.maker())) {
            setMaker(config.deviceCompany);
        }
    }

    /** Runs one console entry point on a thread of its own, as the phone's callbacks arrive. */
    void report(String what, Consumer<NativeConsole> event) {
        reportsInFlight.incrementAndGet();
        Thread t = new Thread(() -> {
            try {
                event.accept(console);
            } catch (Throwable e) {
                journal.add("report-error", what, e.toString());
            } finally {
                reportsInFlight.decrementAndGet();
            }
        }, "desk-" + what);
        t.setDaemon(true);
        try {
            t.start();
        } catch (Throwable e) {
            reportsInFlight.decrementAndGet();
            throw e;
        }
    }

    /** Entry-point reports still running (the status command's reports=N). */
    int reportsInFlight() { return reportsInFlight.get(); }

    /**
     * DisconnectCall with text, times times one after the other on one thread of its own; each
     * report is journalled ("end-report") just before the console is called, so the journal
     * tells which call end the console heard and when.
     */
    void reportCallEnd(String text, int times) {
        report("DisconnectCall", c -> {
            for (int i = 0; i < times; i++) {
                journal.add("end-report", text);
                c.disconnectCall(text);
            }
        });
    }

    /** number without the two-number decoration of the SIM operator (for contact look-ups). */
    String plainNumber(String number) {
        String n = number == null ? "" : number;
        if (n.startsWith("*")) {
            n = n.substring(1);
        }
        switch (simOperator) {
            case "45002":
            case "45005":
                return n.startsWith("281") ? n.substring(3) : n;
            case "45008":
                return n.startsWith("77") ? n.substring(2) : n;
            case "45006":
                return n.endsWith("#") ? n.substring(0, n.length() - 1) : n;
            default:
                return n;
        }
    }

    /** Delivers every configuration key through SendData (directories created first). */
    boolean deliverConfiguration() {
        Map<String, String> keys = config.keys();
        keys.put("SIM_OPERATOR", simOperator);
        keys.put("DEVICE_COMPANY", recorder.maker());
        for (Map.Entry<String, String> e : keys.entrySet()) {
            if (DeskConfig.isDirectoryKey(e.getKey())) {
                try {
                    PrivateFiles.createDirectories(Paths.get(e.getValue()));
                } catch (IOException ex) {
                    journal.add("config-error", e.getKey(), ex.toString());
                    return false;
                }
            }
        }
        for (Map.Entry<String, String> e : keys.entrySet()) {
            console.sendData(utf8(e.getKey()), utf8(e.getValue()));
        }
        return true;
    }

    static byte[] utf8(String s) { return (s == null ? "" : s).getBytes(StandardCharsets.UTF_8); }

    // ---- the host methods ----

    public void sendCall(String recordInfo, String dialNumber) { phone.sendCall(recordInfo, dialNumber); }

    public void sendInboundFile(String recordInfo) { phone.sendInboundFile(recordInfo); }

    public void dropCall(String number) { phone.dropCall(number); }

    public void sendSms(int kind, String number, String text) {
        journal.add("sms", Integer.toString(kind), number, text);
    }

    public boolean isIdle() { return phone.isIdle(); }

    public boolean checkWifiNetwork() { return wifi; }

    public void checkNetwork() { journal.add("check-network", wifi ? "wifi" : "mobile"); }

    public void checkNativePermission() {
        journal.add("permission-check", Integer.toString(permissionType), permissionText);
        final int type = permissionType;
        final String text = permissionText;
        report("CheckNativePermission", c -> {
            if (!deliverConfiguration()) {
                c.initNativeApp(98, utf8(""));
                return;
            }
            c.initNativeApp(type, utf8(text));
        });
    }

    public void showToastMsg(String text, int length) {
        journal.add("toast", text, Integer.toString(length));
    }

    public int checkDiskSpace(int minFreePercent) {
        int free = diskFreeOverride >= 0 ? diskFreeOverride : realFreePercent(config.dataDir);
        int result = free >= 0 && free < minFreePercent ? free : -1;
        journal.add("disk-check", Integer.toString(minFreePercent), Integer.toString(free),
                    Integer.toString(result));
        return result;
    }

    static int realFreePercent(Path dir) {
        File f = dir.toFile();
        long total = f.getTotalSpace();
        if (total <= 0) {
            return -1;
        }
        return (int) (f.getUsableSpace() * 100 / total);
    }

    public void recordNotification(String text) { journal.add("notification", text); }

    public void registerPhoneState(boolean enable) {
        phone.setRegistered(enable);
        journal.add("phone-state", enable ? "on" : "off");
    }

    public int loadContactHist(String number, String start, int seconds) {
        int talk = callLog.talkSeconds(number, start, seconds);
        journal.add("call-log", number, start, Integer.toString(seconds), Integer.toString(talk));
        return talk;
    }

    public void requestUpdate(String path) {
        boolean present = path != null && Files.isRegularFile(Paths.get(path));
        journal.add("install", path, present ? "present" : "missing");
        installs.incrementAndGet();
    }

    /** Packages handed over for installation since start (shown by the status command). */
    int installs() { return installs.get(); }

    public void getAddress(String number) {
        final String name = contacts.find(plainNumber(number));
        journal.add("contact-lookup", number, name);
        final long delay = contactDelayMs;
        report("CallbackFindAddress", c -> {
            if (delay > 0) {
                try {
                    Thread.sleep(delay);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
            }
            c.callbackFindAddress(utf8(name));
        });
    }

    public void setRecordInfo(String text) { journal.add("record-info", text); }
}
