package kr.kavro.desk;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;

/**
 * The phone's own call recorder. A recording appears when the call is answered, named the way
 * the maker's recorder names it, and grows when the call ends:
 * <ul>
 * <li>"samsung": {@code 통화 녹음 <name>_YYMMDD_HHMMSS.m4a}</li>
 * <li>"lge": {@code CALL_<name>[#]_YYYYMMDD_HHMMSS.m4a}, "#" after a two-number call</li>
 * <li>any other maker: {@code CALL_<name>_YYYYMMDD_HHMMSS.m4a}</li>
 * </ul>
 * where name is the contact name or the number, and the stamp is the moment of answering. The
 * content is an MPEG-4 audio file skeleton: an "ftyp" box (brand "M4A ") and, once the call is
 * over, an "mdat" box of silence sized by the talk time.
 */
final class Recorder {
    private static final DateTimeFormatter YYMMDD = DateTimeFormatter.ofPattern("yyMMdd");
    private static final DateTimeFormatter YYYYMMDD = DateTimeFormatter.ofPattern("yyyyMMdd");
    private static final DateTimeFormatter HHMMSS = DateTimeFormatter.ofPattern("HHmmss");
    /** Bytes of "audio" per second of talk, and the most written for one call. */
    static final int BYTES_PER_SECOND = 1000;
    static final int MAX_PAYLOAD = 1 << 20;

    private final Path dir;
    private volatile String maker;  // "samsung", "lge" or any other maker; control thread

    Recorder(Path dir, String maker) {
        this.dir = dir;
        this.maker = maker;
    }

    void setMaker(String maker) { this.maker = maker; }
    String maker() { return maker; }

    static String fileName(String maker, String name, boolean twoNumber, LocalDateTime at) {
        String safe = name.replace('/', '_').replace('\\', '_').replace("*", "");
        if ("samsung".equals(maker)) {
            return "통화 녹음 " + safe + "_" + at.format(YYMMDD) + "_" + at.format(HHMMSS) + ".m4a";
        }
        String hash = "lge".equals(maker) && twoNumber ? "#" : "";
        return "CALL_" + safe + hash + "_" + at.format(YYYYMMDD) + "_" + at.format(HHMMSS) + ".m4a";
    }

    /** Starts a recording; null when the file cannot be written. */
    Path start(String name, boolean twoNumber, LocalDateTime at) {
        Path file;
        try {
            file = dir.resolve(fileName(maker, name, twoNumber, at));
        } catch (InvalidPathException e) {
            // Korean names need a UTF-8 locale (LC_ALL=C.UTF-8) for the JVM's file names.
            System.err.println("recorder: cannot name the recording: " + e.getMessage());
            return null;
        }
        try {
            PrivateFiles.createDirectories(dir);
            ByteBuffer ftyp = ByteBuffer.allocate(24);
            ftyp.putInt(24).put(ascii("ftyp")).put(ascii("M4A ")).putInt(0)
                .put(ascii("M4A ")).put(ascii("isom"));
            PrivateFiles.write(file, ftyp.array(), StandardOpenOption.CREATE,
                               StandardOpenOption.TRUNCATE_EXISTING);
            return file;
        } catch (IOException e) {
            System.err.println("recorder: " + e);
            return null;
        }
    }

    /** Ends a recording of talkMillis of talk. */
    void finish(Path file, long talkMillis) {
        if (file == null) {
            return;
        }
        long seconds = Math.max(1, talkMillis / 1000);
        int payload = (int) Math.min(MAX_PAYLOAD, seconds * BYTES_PER_SECOND);
        ByteBuffer mdat = ByteBuffer.allocate(8 + payload);
        mdat.putInt(8 + payload).put(ascii("mdat"));
        try {
            Files.write(file, mdat.array(), StandardOpenOption.APPEND);
        } catch (IOException e) {
            System.err.println("recorder: " + e);
        }
    }

    private static byte[] ascii(String s) { return s.getBytes(StandardCharsets.US_ASCII); }
}
