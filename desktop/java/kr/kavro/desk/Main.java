package kr.kavro.desk;

/**
 * Runs the substitute host on its own: loads the host activity class (which loads the native
 * library and starts the host), reports the control port and waits for "shutdown".
 */
public final class Main {
    private Main() {}

    public static void main(String[] args) throws Exception {
        Class.forName(BuildInfo.HOST_CLASS);
        DeskHost host = DeskHost.get();
        System.out.println("kavro-desk data " + host.config().dataDir + " control port "
                           + host.controlPort() + " journal " + host.journal().file());
        Control.awaitShutdown();
    }
}
