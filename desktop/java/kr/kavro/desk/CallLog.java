package kr.kavro.desk;

import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;
import java.time.format.DateTimeParseException;
import java.time.temporal.ChronoUnit;
import java.util.ArrayDeque;
import java.util.Iterator;

/**
 * The phone's call log: one entry per ended call with the number as dialled or reported, the
 * start (when it began to ring) and the talk time in whole seconds (0 when never answered).
 * Like a phone's own log it keeps the latest {@link #MAX_ENTRIES} calls: a host that runs a
 * working day of calls holds a bounded log, not one entry more per call.
 */
final class CallLog {
    /** Entries farther than this from the asked start do not match. */
    static final long MATCH_WINDOW_SECONDS = 120;
    private static final DateTimeFormatter START = DateTimeFormatter.ofPattern("yyyyMMddHHmmss");

    static final class Entry {
        final String number;
        final String direction; // "OUT" or "IN"
        final LocalDateTime start;
        final int talkSeconds;

        Entry(String number, String direction, LocalDateTime start, int talkSeconds) {
            this.number = number;
            this.direction = direction;
            this.start = start;
            this.talkSeconds = talkSeconds;
        }
    }

    /** Entries kept; the oldest goes when one more call ends. */
    static final int MAX_ENTRIES = 500;

    private final ArrayDeque<Entry> entries = new ArrayDeque<>(); // guarded by this
    private long logged;                                          // guarded by this

    synchronized void add(Entry e) {
        if (entries.size() == MAX_ENTRIES) {
            entries.removeFirst();
        }
        entries.addLast(e);
        ++logged;
    }

    /** Calls logged since the start, including those the log no longer keeps. */
    synchronized long logged() { return logged; }

    /** Entries the log keeps now. */
    synchronized int kept() { return entries.size(); }

    /**
     * The talk seconds of the call with number that the sweep asks about: among the entries that
     * started within the match window of start (YYYYMMDDHHMMSS) and not after the asked call's
     * end (start plus seconds, in whole seconds), the one whose start is nearest. A call made to
     * the same number after it (a redial, or the next run's first call once a kill has emptied
     * the log) never stands in for it. 0 when there is none, -1 when start is not such a time.
     */
    synchronized int talkSeconds(String number, String start, int seconds) {
        LocalDateTime asked;
        try {
            asked = LocalDateTime.parse(start == null ? "" : start, START);
        } catch (DateTimeParseException e) {
            return -1;
        }
        long length = Math.max(seconds, 0);
        long window = Math.max(MATCH_WINDOW_SECONDS, length);
        LocalDateTime askedEnd = asked.plusSeconds(length);
        Entry nearest = null;
        long nearestDistance = Long.MAX_VALUE;
        // From the latest: of two entries as near, the later one.
        for (Iterator<Entry> it = entries.descendingIterator(); it.hasNext();) {
            Entry e = it.next();
            if (!sameNumber(e.number, number)
                || e.start.truncatedTo(ChronoUnit.SECONDS).isAfter(askedEnd)) {
                continue;
            }
            long distance = Math.abs(ChronoUnit.SECONDS.between(asked, e.start));
            if (distance <= window && distance < nearestDistance) {
                nearest = e;
                nearestDistance = distance;
            }
        }
        return nearest == null ? 0 : nearest.talkSeconds;
    }

    private static boolean sameNumber(String a, String b) {
        if (a == null || b == null) {
            return false;
        }
        return a.equals(b) || (!Contacts.digits(a).isEmpty() && Contacts.digits(a).equals(Contacts.digits(b)));
    }
}
