package kr.kavro.desk;

import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.LinkedHashMap;
import java.util.Map;

/**
 * Configuration of the substitute host, from system properties (see desktop/README.md). The
 * directories all live under one data folder.
 */
final class DeskConfig {
    final Path dataDir;
    final String phoneNumber;
    final String deviceName;
    final String osVersion;
    final String versionName;
    final String versionCode;
    final String simOperator;
    final String deviceCompany;
    final String deviceIp;
    final int controlPort;      // -1: no control port; 0: any free port
    final String controlScript; // commands run at start, or null

    private DeskConfig() {
        dataDir = Paths.get(prop("kavro.data.dir", "kavro-data")).toAbsolutePath().normalize();
        phoneNumber = prop("kavro.phone.number", "01099998888");
        deviceName = prop("kavro.device.name", "KAVRO-DESK");
        osVersion = prop("kavro.os.version", "desk-" + System.getProperty("os.version", "1"));
        versionName = prop("kavro.version.name", "3.1.0");
        versionCode = prop("kavro.version.code", "310");
        simOperator = prop("kavro.sim.operator", "45005");
        deviceCompany = prop("kavro.device.company", "samsung");
        deviceIp = prop("kavro.device.ip", "127.0.0.1");
        controlPort = Integer.parseInt(prop("kavro.control.port", "0"));
        String script = System.getProperty("kavro.control.script");
        controlScript = script == null || script.isEmpty() ? null : script;
    }

    static DeskConfig fromSystemProperties() { return new DeskConfig(); }

    private static String prop(String key, String fallback) {
        String v = System.getProperty(key);
        return v == null ? fallback : v;
    }

    Path recordDir() { return dataDir.resolve("Recordings").resolve("Call"); }
    Path journalFile() { return dataDir.resolve("journal.txt"); }
    Path contactsFile() { return dataDir.resolve("contacts.txt"); }
    Path controlPortFile() { return dataDir.resolve("control.port"); }

    /** The configuration keys in the order the host delivers them, with their values. */
    Map<String, String> keys() {
        Map<String, String> m = new LinkedHashMap<>();
        m.put("APP_VERSION_NAME", versionName);
        m.put("DEVICE_IP", deviceIp);
        m.put("FTP_DIR", dataDir.resolve("Ftp").toString());
        m.put("PHONE_NUMBER", phoneNumber);
        m.put("AUTO_RECORD_DIR", recordDir().toString());
        m.put("AUTO_RECORD_TXT_DIR", dataDir.resolve("RecordTxt").toString());
        m.put("ERR_TXT_DIR", dataDir.resolve("ErrTxt").toString());
        m.put("DEFAULT_DIR", dataDir.toString());
        m.put("DEVICE_NAME", deviceName);
        m.put("OS_VERSION", osVersion);
        m.put("M4A_TXT_DIR", dataDir.resolve("M4aTxt").toString());
        m.put("LOG_TXT_DIR", dataDir.resolve("Log").toString());
        m.put("APP_VERSION_CODE", versionCode);
        m.put("APK_DIR", dataDir.resolve("Apk").toString());
        m.put("ROOT_DIR", dataDir.resolve("Root").toString());
        m.put("SIM_OPERATOR", simOperator);
        m.put("DEVICE_COMPANY", deviceCompany);
        return m;
    }

    /** Keys whose values are directories the host creates before delivering them. */
    static boolean isDirectoryKey(String key) {
        return key.endsWith("_DIR");
    }
}
