package kr.kavro.desk;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;

/**
 * Line-based control port on the loopback address only. Each connection sends command lines
 * (UTF-8) and reads one reply line per command; "quit" closes the connection. The chosen port is
 * written to a file so that a script can find an automatically chosen one.
 */
final class ControlServer {
    /** Longest accepted command line; a longer one is refused and the connection closed. */
    static final int MAX_LINE = 4096;
    private final ServerSocket socket;

    private ControlServer(ServerSocket socket) { this.socket = socket; }

    static ControlServer open(int port, Path portFile) throws IOException {
        ServerSocket s = new ServerSocket();
        s.bind(new InetSocketAddress(InetAddress.getLoopbackAddress(), port));
        ControlServer server = new ControlServer(s);
        PrivateFiles.write(portFile, (s.getLocalPort() + "\n").getBytes(StandardCharsets.US_ASCII),
                           StandardOpenOption.CREATE, StandardOpenOption.TRUNCATE_EXISTING);
        Thread t = new Thread(server::acceptLoop, "desk-control");
        t.setDaemon(true);
        t.start();
        return server;
    }

    int port() { return socket.getLocalPort(); }

    private void acceptLoop() {
        while (!socket.isClosed()) {
            try {
                Socket client = socket.accept();
                Thread t = new Thread(() -> serve(client), "desk-control-client");
                t.setDaemon(true);
                t.start();
            } catch (IOException e) {
                return;
            }
        }
    }

    private static void serve(Socket client) {
        try (Socket c = client;
             BufferedReader in = new BufferedReader(new InputStreamReader(c.getInputStream(), StandardCharsets.UTF_8));
             OutputStream out = c.getOutputStream()) {
            StringBuilder line = new StringBuilder();
            int ch;
            while ((ch = in.read()) >= 0) {
                if (ch == '\r') {
                    continue;
                }
                if (ch != '\n') {
                    if (line.length() >= MAX_LINE) {
                        out.write("ERR line too long\n".getBytes(StandardCharsets.UTF_8));
                        return;
                    }
                    line.append((char) ch);
                    continue;
                }
                String command = line.toString().strip();
                line.setLength(0);
                if (command.equals("quit")) {
                    out.write("OK bye\n".getBytes(StandardCharsets.UTF_8));
                    return;
                }
                out.write((Control.execute(command) + "\n").getBytes(StandardCharsets.UTF_8));
                out.flush();
            }
        } catch (IOException e) {
            // the client went away
        }
    }
}
