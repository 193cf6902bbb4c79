// Compressed input: a stream buffer between the input stream and the
// readers that looks at the first bytes of the input once, and from then on
// either hands the raw blocks through or runs them through zlib, libbz2 or
// liblzma. It sits below StreamSource, so every reader sees the
// decompressed text with its own line count and error messages, and format
// detection sees the first decompressed character.
//
// A damaged file must never read as a shorter, valid problem: the
// libraries' integrity checks (CRCs, sizes, end markers) run as the data
// streams through, the end of the source inside a compressed stream is an
// error, and so is anything after the last stream that is not itself a
// stream of the same compression (gzip members and bzip2 streams may be
// concatenated, as their tools write them).

#include "compressed_input.h"

#include "reader.h"

#include <algorithm>
#include <bzlib.h>
#include <cstdint>
#include <lzma.h>
#include <new>
#include <streambuf>
#include <string>
#include <zlib.h>

namespace Brelt {

namespace {

const std::size_t blockSize = 1 << 16;
const std::size_t magicSize = 6; // the longest magic, xz's

// One decompression library behind a common step.
class Decoder {
public:
    enum Step { progress, streamEnd, failed };

    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    virtual ~Decoder() = default;

    // Decodes from [in, inEnd) into [out, outEnd) and advances both. With
    // finish set the source has nothing beyond inEnd. On failed, problem()
    // says what is wrong with the data ("is corrupt (<detail>)").
    virtual Step step(const unsigned char*& in, const unsigned char* inEnd, unsigned char*& out,
                      unsigned char* outEnd, bool finish) = 0;
    // Starts over for a stream that follows the one just ended.
    virtual void restart() = 0;
    const std::string& problem() const { return problem_; }

protected:
    Step fail(const std::string& what) {
        problem_ = what;
        return failed;
    }

private:
    std::string problem_;
};

class GzipDecoder : public Decoder {
public:
    GzipDecoder() : z() {
        // 16 + window bits: a gzip header and trailer around the deflate data.
        if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~GzipDecoder() override { inflateEnd(&z); }

    Step step(const unsigned char*& in, const unsigned char* inEnd, unsigned char*& out,
              unsigned char* outEnd, bool) override {
        z.next_in = const_cast<unsigned char*>(in);
        z.avail_in = static_cast<uInt>(inEnd - in);
        z.next_out = out;
        z.avail_out = static_cast<uInt>(outEnd - out);
        const int r = inflate(&z, Z_NO_FLUSH);
        in = z.next_in;
        out = z.next_out;
        if (r == Z_STREAM_END) return streamEnd;
        if (r == Z_OK || r == Z_BUF_ERROR) return progress;
        if (r == Z_MEM_ERROR) throw std::bad_alloc();
        return fail(std::string("is corrupt (") + (z.msg ? z.msg : "invalid data") + ")");
    }
    void restart() override { inflateReset(&z); }

private:
    z_stream z;
};

class Bzip2Decoder : public Decoder {
public:
    Bzip2Decoder() : b() { init(); }
    ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&b); }

    Step step(const unsigned char*& in, const unsigned char* inEnd, unsigned char*& out,
              unsigned char* outEnd, bool) override {
        b.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
        b.avail_in = static_cast<unsigned>(inEnd - in);
        b.next_out = reinterpret_cast<char*>(out);
        b.avail_out = static_cast<unsigned>(outEnd - out);
        const int r = BZ2_bzDecompress(&b);
        in = reinterpret_cast<const unsigned char*>(b.next_in);
        out = reinterpret_cast<unsigned char*>(b.next_out);
        if (r == BZ_STREAM_END) return streamEnd;
        if (r == BZ_OK) return progress;
        if (r == BZ_MEM_ERROR) throw std::bad_alloc();
        return fail(r == BZ_DATA_ERROR_MAGIC ? "is corrupt (bad stream header)"
                                             : "is corrupt (data integrity error)");
    }
    void restart() override {
        BZ2_bzDecompressEnd(&b);
        b = bz_stream();
        init();
    }

private:
    void init() {
        if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK) throw std::bad_alloc();
    }
    bz_stream b;
};

// Both the xz container and the older lzma format: the library's automatic
// decoder tells them apart, and reads concatenated xz streams itself.
class XzDecoder : public Decoder {
public:
    XzDecoder() : x(LZMA_STREAM_INIT) { init(); }
    ~XzDecoder() override { lzma_end(&x); }

    Step step(const unsigned char*& in, const unsigned char* inEnd, unsigned char*& out,
              unsigned char* outEnd, bool finish) override {
        x.next_in = in;
        x.avail_in = static_cast<std::size_t>(inEnd - in);
        x.next_out = out;
        x.avail_out = static_cast<std::size_t>(outEnd - out);
        const lzma_ret r = lzma_code(&x, finish ? LZMA_FINISH : LZMA_RUN);
        in = x.next_in;
        out = x.next_out;
        switch (r) {
        case LZMA_OK:
        case LZMA_BUF_ERROR:
            return progress;
        case LZMA_STREAM_END:
            return streamEnd;
        case LZMA_MEM_ERROR:
            throw std::bad_alloc();
        case LZMA_MEMLIMIT_ERROR:
            return fail("needs more than 512 MiB of memory to decompress");
        case LZMA_FORMAT_ERROR:
            return fail("is corrupt (unknown stream format)");
        case LZMA_OPTIONS_ERROR:
            return fail("is corrupt (unsupported options)");
        default:
            return fail("is corrupt (compressed data is corrupt)");
        }
    }
    // An lzma stream ends the decoder; whatever follows must be a new stream.
    void restart() override {
        lzma_end(&x);
        x = LZMA_STREAM_INIT;
        init();
    }

private:
    // The headers name the dictionary size, up to 4 GiB, and the decoder
    // allocates it at once: a few bytes of input must not claim gigabytes.
    // The largest presets of the xz tool need 65 MiB.
    static const uint64_t memoryLimit = uint64_t(512) << 20;

    void init() {
        if (lzma_auto_decoder(&x, memoryLimit, LZMA_CONCATENATED) != LZMA_OK) {
            throw std::bad_alloc();
        }
    }
    lzma_stream x;
};

std::unique_ptr<Decoder> makeDecoder(Compression c) {
    switch (c) {
    case Compression::gzip:
        return std::unique_ptr<Decoder>(new GzipDecoder());
    case Compression::bzip2:
        return std::unique_ptr<Decoder>(new Bzip2Decoder());
    case Compression::xz:
    case Compression::lzma:
        return std::unique_ptr<Decoder>(new XzDecoder());
    case Compression::none:
        break;
    }
    return nullptr;
}

} // namespace

const char* compressionName(Compression c) {
    switch (c) {
    case Compression::gzip:
        return "gzip";
    case Compression::bzip2:
        return "bzip2";
    case Compression::xz:
        return "xz";
    case Compression::lzma:
        return "lzma";
    case Compression::none:
        break;
    }
    return "plain";
}

Compression detectCompression(const unsigned char* data, std::size_t n) {
    static const unsigned char xzMagic[magicSize] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
    if (n >= 2 && data[0] == 0x1F && data[1] == 0x8B) return Compression::gzip;
    if (n >= 4 && data[0] == 'B' && data[1] == 'Z' && data[2] == 'h' && data[3] >= '1' &&
        data[3] <= '9') {
        return Compression::bzip2;
    }
    if (n >= magicSize && std::equal(xzMagic, xzMagic + magicSize, data)) return Compression::xz;
    // The lzma format has no magic: its header starts with the properties
    // byte of the default literal and position bits and a dictionary size
    // that is a multiple of 64 KiB, as every encoder writes it.
    if (n >= 3 && data[0] == 0x5D && data[1] == 0x00 && data[2] == 0x00) return Compression::lzma;
    return Compression::none;
}

// raw holds blocks of the source: the whole get area of plain input, the
// pending compressed bytes [inPos, inEnd) otherwise, decoded into text.
class DecompressingStream::Buffer : public std::streambuf {
public:
    explicit Buffer(std::streambuf* src)
        : source(src), raw(new unsigned char[blockSize]), text(nullptr) {}

    Compression compression() {
        if (!started) start();
        return kind;
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (!started) {
            start();
        } else if (!decoder) {
            char* p = reinterpret_cast<char*>(raw.get());
            setg(p, p, p + readSource(0));
        }
        if (decoder) decode();
        return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

private:
    // Reads into raw[from, blockSize) and returns the end of the bytes read;
    // once a read came back short the source is not asked again (a terminal
    // would wait for a second end of input).
    std::size_t readSource(std::size_t from) {
        if (sourceEnded) return from;
        const std::streamsize want = static_cast<std::streamsize>(blockSize - from);
        const std::streamsize got =
            source ? source->sgetn(reinterpret_cast<char*>(raw.get() + from), want) : 0;
        sourceEnded = got < want;
        return from + static_cast<std::size_t>(std::max<std::streamsize>(got, 0));
    }
    // Reads the first block, enough to see the longest magic, and chooses the decoder.
    void start() {
        started = true;
        std::size_t n = 0;
        while (n < magicSize && !sourceEnded) n = readSource(n);
        kind = detectCompression(raw.get(), n);
        decoder = makeDecoder(kind);
        if (!decoder) {
            char* p = reinterpret_cast<char*>(raw.get());
            setg(p, p, p + n);
            return;
        }
        text.reset(new unsigned char[blockSize]);
        inPos = raw.get();
        inEnd = raw.get() + n;
        setg(nullptr, nullptr, nullptr);
    }
    // Fills the get area with the next decoded bytes; leaves it empty at the
    // clean end of the last stream.
    void decode() {
        unsigned char* const first = text.get();
        unsigned char* out = first;
        while (out == first) {
            if (inPos == inEnd && !sourceEnded) {
                inPos = raw.get();
                inEnd = raw.get() + readSource(0);
            }
            if (streamEnded) {
                if (inPos == inEnd) break;
                decoder->restart();
                streamEnded = false;
            }
            const unsigned char* in = inPos;
            unsigned char* next = out;
            const Decoder::Step s = decoder->step(in, inEnd, next, first + blockSize, sourceEnded);
            const bool moved = in != inPos || next != out;
            inPos = in;
            out = next;
            if (s == Decoder::failed) fail(out, decoder->problem().c_str());
            if (s == Decoder::streamEnd) {
                streamEnded = true;
            } else if (!moved && (inPos != inEnd || sourceEnded)) {
                fail(out,
                     sourceEnded && inPos == inEnd ? "is truncated" : "is corrupt (no progress)");
            }
        }
        lines += static_cast<unsigned>(std::count(first, out, '\n'));
        char* p = reinterpret_cast<char*>(first);
        setg(p, p, reinterpret_cast<char*>(out));
    }
    // The bytes text[0, out) decoded before the fault precede it.
    [[noreturn]] void fail(const unsigned char* out, const char* what) const {
        const unsigned char* first = text.get();
        const unsigned line = lines + 1 + static_cast<unsigned>(std::count(first, out, '\n'));
        throw ReadError(line, (std::string(compressionName(kind)) + " input " + what).c_str());
    }

    std::streambuf* source;
    std::unique_ptr<unsigned char[]> raw;
    std::unique_ptr<unsigned char[]> text; // decoded bytes, only for compressed input
    std::unique_ptr<Decoder> decoder;      // null for plain input
    const unsigned char* inPos = nullptr;
    const unsigned char* inEnd = nullptr;
    Compression kind = Compression::none;
    unsigned lines = 0; // newlines in the decoded bytes handed out so far
    bool started = false;
    bool sourceEnded = false; // the last read from source came back short
    bool streamEnded = false; // the decoder finished a stream at inPos
};

DecompressingStream::DecompressingStream(std::istream& source)
    : std::istream(nullptr), buffer(new Buffer(source.rdbuf())) {
    rdbuf(buffer.get());
    if (!source) setstate(std::ios::failbit);
    exceptions(std::ios::badbit);
}

DecompressingStream::~DecompressingStream() = default;

Compression DecompressingStream::compression() { return buffer->compression(); }

} // namespace Brelt
