#include "RewriteInPlace.h"

void rewriteInPlace(OpenFile& file, std::span<const unsigned char> bytes, SaveProgress& progress) {
    // The descriptor may have been read from first.
    file.seekToStart();
    file.writeAll(bytes);
    // Whoever reads the file now reads the new numbers, whether the flushes below work or not.
    progress.written = true;
    file.sync();
    file.truncate(static_cast<off_t>(bytes.size()));
    file.sync();
    file.close();
}
