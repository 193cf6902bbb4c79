#ifndef BRELT_COMPRESSED_INPUT_H
#define BRELT_COMPRESSED_INPUT_H

// Input compressed with gzip, bzip2, xz or lzma, recognized by its magic
// bytes whatever the file is called, and decompressed block by block beneath
// the readers, so that they, their line numbers and their messages see the
// text exactly as in the uncompressed file.

#include <cstddef>
#include <istream>
#include <memory>

namespace Brelt {

enum class Compression { none, gzip, bzip2, xz, lzma };

// "gzip", "bzip2", "xz", "lzma", or "plain" for Compression::none.
const char* compressionName(Compression c);
// The compression whose magic bytes begin data[0, n); none if n is too short to tell.
Compression detectCompression(const unsigned char* data, std::size_t n);

// A stream over source that yields its bytes decompressed when they begin
// with the magic bytes of a compression, and unchanged otherwise (then
// without a copy beyond the block read). Nothing is read from source before
// the first read from this stream; source must outlive it.
//
// Compressed data that is corrupt, truncated, ends in bytes that are no
// further compressed stream, or whose xz or lzma header asks for more than
// 512 MiB of decoder memory throws ReadError ("<compression> input is
// truncated", "<compression> input is corrupt (<problem>)", "<compression>
// input needs more than 512 MiB of memory to decompress") with the line of
// the first byte that could not be produced. The stream rethrows exceptions
// of its buffer (ios::badbit is in its exception mask), so the error leaves
// the readers' block reads instead of looking like the end of input.
class DecompressingStream : public std::istream {
public:
    explicit DecompressingStream(std::istream& source);
    ~DecompressingStream() override;

    // The compression of the input; reads its first block if nothing was read yet.
    Compression compression();

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer;
};

} // namespace Brelt

#endif
