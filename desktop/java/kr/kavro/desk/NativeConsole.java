package kr.kavro.desk;

/** The console's native entry points, as the generated host activity class exposes them. */
public interface NativeConsole {
    void sendData(byte[] key, byte[] value);
    void initNativeApp(int type, byte[] text);
    void addToNativeLog(byte[] text);
    void callbackFindAddress(byte[] name);
    void sendIncomingNumber(String number);
    void sendInboundOffhook();
    void disconnectCall(String recordInfo);
}
