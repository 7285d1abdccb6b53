package kr.kavro.hosttest;

import java.lang.ref.WeakReference;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;

/**
 * Test peer of the host bridge: one static method per host call shape, each recording what it
 * received, plus methods that throw and helpers that let a native test see the JVM's side.
 */
public final class Probe {
    private Probe() {}

    private static final List<String> CALLS = new ArrayList<>();           // guarded by CALLS
    private static final Set<String> CALLER_THREADS = ConcurrentHashMap.newKeySet();
    private static volatile byte[] lastText = new byte[0];
    private static volatile int[] lastCodePoints = new int[0];

    // Arguments and results handed across, watched so a test can tell whether native code still
    // holds a reference to them after the call.
    private static final List<WeakReference<Object>> TRACKED = new ArrayList<>(); // guarded by TRACKED

    private static void track(Object... objects) {
        synchronized (TRACKED) {
            for (Object o : objects) {
                TRACKED.add(new WeakReference<>(o));
            }
        }
    }

    /** After a full collection: how many tracked objects something still references; resets. */
    public static int liveTracked() throws InterruptedException {
        int live = 0;
        for (int round = 0; round < 5; round++) {
            System.gc();
            Thread.sleep(10);
            live = 0;
            synchronized (TRACKED) {
                for (WeakReference<Object> r : TRACKED) {
                    if (r.get() != null) {
                        live++;
                    }
                }
            }
            if (live == 0) {
                break;
            }
        }
        synchronized (TRACKED) {
            TRACKED.clear();
        }
        return live;
    }

    private static void record(String call) {
        synchronized (CALLS) {
            CALLS.add(call);
        }
        CALLER_THREADS.add(Thread.currentThread().getName());
    }

    /** The calls recorded since the last take, one per line; clears them. */
    public static String takeCalls() {
        synchronized (CALLS) {
            String all = String.join("\n", CALLS);
            CALLS.clear();
            return all;
        }
    }

    /** How many calls were recorded so far (not cleared). */
    public static int callCount() {
        synchronized (CALLS) {
            return CALLS.size();
        }
    }

    // ---- one method per call shape ----
    public static void v0() { record("v0"); }
    public static void vS(String a) { track(a); keep(a); record("vS " + a); }
    public static void vSS(String a, String b) { track(a, b); record("vSS " + a + "|" + b); }
    public static void vISS(int i, String a, String b) { track(a, b); record("vISS " + i + "|" + a + "|" + b); }
    public static void vSI(String a, int i) { track(a); record("vSI " + a + "|" + i); }
    public static void vSZ(String a, boolean z) { track(a); record("vSZ " + a + "|" + z); }
    public static void vI(int i) { record("vI " + i); }
    public static void vF(float f) { record("vF " + f); }
    public static void vZ(boolean z) { record("vZ " + z); }
    public static boolean z0() { record("z0"); return true; }
    public static boolean zI(int i) { record("zI " + i); return i == 7; }
    public static boolean zS(String s) { track(s); record("zS " + s); return "yes".equals(s); }
    public static int iS(String s) { track(s); record("iS " + s); return s.codePointCount(0, s.length()); }
    public static int iSZ(String s, boolean z) { track(s); record("iSZ " + s + "|" + z); return z ? 11 : 22; }
    public static int iSSI(String a, String b, int i) { track(a, b); record("iSSI " + a + "|" + b + "|" + i); return a.length() + b.length() + i; }
    public static int iI(int i) { record("iI " + i); return i * 2; }
    public static float f0() { record("f0"); return 2.5f; }
    public static byte[] b0() { record("b0"); byte[] b = "바이트\0뒤".getBytes(StandardCharsets.UTF_8); track((Object) b); return b; }

    // ---- throwing host methods ----
    public static void boomV(String why) { track(why); record("boomV " + why); throw new IllegalStateException("boom " + why); }
    public static boolean boomZ() { record("boomZ"); throw new IllegalArgumentException("boomZ"); }
    public static int boomI(int i) { record("boomI " + i); throw new UnsupportedOperationException("boomI"); }

    // ---- texts ----
    /** Keeps a text so that the test can read back its exact UTF-8 bytes and code points. */
    public static void keep(String s) {
        lastText = s.getBytes(StandardCharsets.UTF_8);
        lastCodePoints = s.codePoints().toArray();
    }
    public static byte[] lastUtf8() { return lastText; }
    public static int[] lastCodePoints() { return lastCodePoints; }

    /** A text built from code points in Java, so its UTF-8 bytes are Java's own encoding. */
    public static String sample() {
        return new String(Character.toChars(0x1F600)) + "한글 " + new String(Character.toChars(0x1F1F0))
            + new String(Character.toChars(0x1F1F7)) + " é";
    }
    public static byte[] sampleUtf8() { return sample().getBytes(StandardCharsets.UTF_8); }

    // ---- threads ----
    /** Live threads whose name starts with prefix. */
    public static int liveThreads(String prefix) {
        int n = 0;
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            if (t.getName().startsWith(prefix)) {
                n++;
            }
        }
        return n;
    }
    /** Distinct names of the threads that called a probe method, with prefix. */
    public static int callerThreads(String prefix) {
        int n = 0;
        for (String name : CALLER_THREADS) {
            if (name.startsWith(prefix)) {
                n++;
            }
        }
        return n;
    }
}
