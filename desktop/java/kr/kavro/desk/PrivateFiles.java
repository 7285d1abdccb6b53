package kr.kavro.desk;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.SeekableByteChannel;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Arrays;
import java.util.HashSet;
import java.util.Set;

/**
 * Folders and files of the data folder, created for the owner alone (folders 0700, files 0600)
 * whatever the process's umask: the recordings are customer audio named with the customer's
 * number, and the journal and logs hold numbers and names too. The modes are set when the file
 * is created; an existing file keeps the mode it has.
 */
final class PrivateFiles {
    private static final boolean POSIX =
        FileSystems.getDefault().supportedFileAttributeViews().contains("posix");
    private static final FileAttribute<?>[] DIRECTORY = POSIX
        ? new FileAttribute<?>[] {PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------"))}
        : new FileAttribute<?>[0];
    private static final FileAttribute<?>[] FILE = POSIX
        ? new FileAttribute<?>[] {PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rw-------"))}
        : new FileAttribute<?>[0];

    private PrivateFiles() {}

    /** Creates dir and every missing folder above it, each 0700. */
    static void createDirectories(Path dir) throws IOException {
        Files.createDirectories(dir, DIRECTORY);
    }

    /**
     * Writes data to file with the given options (WRITE is implied); a file that CREATE makes is
     * created 0600.
     */
    static void write(Path file, byte[] data, OpenOption... options) throws IOException {
        Set<OpenOption> opts = new HashSet<>(Arrays.asList(options));
        opts.add(StandardOpenOption.WRITE);
        try (SeekableByteChannel channel = Files.newByteChannel(file, opts, FILE)) {
            ByteBuffer buffer = ByteBuffer.wrap(data);
            while (buffer.hasRemaining()) {
                channel.write(buffer);
            }
        }
    }
}
