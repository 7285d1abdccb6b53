package kr.kavro.desk;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;

/**
 * What the simulated phone showed or did (toasts, notifications, SMS, install requests, calls),
 * one line per event in a UTF-8 file:
 * {@code yyyy-MM-dd HH:mm:ss.SSS<TAB>kind<TAB>field...}. Tabs, line breaks and backslashes
 * inside a field are written as \t, \n, \r and \\.
 */
final class Journal {
    private static final DateTimeFormatter STAMP =
        DateTimeFormatter.ofPattern("yyyy-MM-dd HH:mm:ss.SSS");
    private final Path file;

    Journal(Path file) { this.file = file; }

    Path file() { return file; }

    synchronized void add(String kind, String... fields) {
        StringBuilder line = new StringBuilder(LocalDateTime.now().format(STAMP));
        line.append('\t').append(kind);
        for (String f : fields) {
            line.append('\t').append(escape(f));
        }
        line.append('\n');
        try {
            PrivateFiles.createDirectories(file.getParent());
            PrivateFiles.write(file, line.toString().getBytes(StandardCharsets.UTF_8),
                               StandardOpenOption.CREATE, StandardOpenOption.APPEND);
        } catch (IOException e) {
            System.err.println("journal: " + e);
        }
    }

    static String escape(String s) {
        if (s == null) {
            return "";
        }
        StringBuilder b = new StringBuilder(s.length());
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            switch (c) {
                case '\\': b.append("\\\\"); break;
                case '\t': b.append("\\t"); break;
                case '\n': b.append("\\n"); break;
                case '\r': b.append("\\r"); break;
                default: b.append(c);
            }
        }
        return b.toString();
    }
}
