package kr.kavro.desk;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.HashMap;
import java.util.Map;

/**
 * The phone's contacts: number to name. Numbers are compared by their digits only, so
 * "010-1234-5678" and "01012345678" are the same contact. Optionally loaded from a file of
 * "number<TAB>name" lines.
 */
final class Contacts {
    private final Map<String, String> byDigits = new HashMap<>(); // guarded by this

    synchronized void put(String number, String name) { byDigits.put(digits(number), name); }

    synchronized void remove(String number) { byDigits.remove(digits(number)); }

    synchronized void clear() { byDigits.clear(); }

    /** The contact name of number, or "" when there is none. */
    synchronized String find(String number) {
        String name = byDigits.get(digits(number));
        return name == null ? "" : name;
    }

    synchronized int size() { return byDigits.size(); }

    void load(Path file) {
        if (!Files.isRegularFile(file)) {
            return;
        }
        try {
            for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
                int tab = line.indexOf('\t');
                if (tab > 0 && tab < line.length() - 1) {
                    put(line.substring(0, tab), line.substring(tab + 1));
                }
            }
        } catch (IOException e) {
            System.err.println("contacts: " + e);
        }
    }

    static String digits(String number) {
        if (number == null) {
            return "";
        }
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < number.length(); i++) {
            char c = number.charAt(i);
            if (c >= '0' && c <= '9') {
                b.append(c);
            }
        }
        return b.toString();
    }
}
