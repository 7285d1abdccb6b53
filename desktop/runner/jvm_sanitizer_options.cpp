// Sanitizer settings for a program that creates a Java VM in its own process: compiled into
// each such executable (kavro-desk and the JVM tests), since the sanitizer runtimes look for
// these functions in the program itself.
//
// ThreadSanitizer: the JDK's native libraries (libjvm, libjimage, libjava, libzip, libnio,
// libnet) are not instrumented; their own locks and thread hand-overs are invisible to TSan, so
// every report whose racing access is inside them says nothing about the console's code.
// AddressSanitizer: the JVM uses SIGSEGV for its own null checks and safepoints and never frees
// much of what it allocates; ASan must leave both alone.

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libjvm.so\nrace:libjvm.so\nmutex:libjvm.so\nthread:libjvm.so\n"
           "called_from_lib:libjimage.so\nrace:libjimage.so\n"
           "called_from_lib:libjava.so\nrace:libjava.so\n"
           "called_from_lib:libzip.so\nrace:libzip.so\n"
           "called_from_lib:libnio.so\nrace:libnio.so\n"
           "called_from_lib:libnet.so\nrace:libnet.so\n";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:use_sigaltstack=0";
}
#endif
