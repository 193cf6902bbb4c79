// In-memory compression for tests, through each format's own library with
// fast settings; the output is what the command-line tools write.

#include "support/compress.h"

#include <bzlib.h>
#include <lzma.h>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace pack {

namespace {

std::string gzip(const std::string& text) {
    // Zeroed allocator fields make zlib use its own allocation functions; they must be set before
    // deflateInit2.
    z_stream z = z_stream();
    // 16 + window bits: a gzip header and trailer around the deflate data.
    if (deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // The bound depends on the settings and the wrapper, so it is asked for after the
    // initialisation. A buffer of this size lets one call with Z_FINISH write everything.
    std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, Z_FINISH);
    // The size is taken before the stream is ended, and the result is checked after it, so the
    // throw leaks nothing.
    const std::size_t n = z.total_out;
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw std::runtime_error("deflate");
    return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

std::string bzip2(const std::string& text) {
    // The worst case that libbz2 names: one percent plus 600 bytes. 10000 bytes of text get 10700.
    std::vector<char> out(text.size() + text.size() / 100 + 600);
    unsigned n = static_cast<unsigned>(out.size());
    // n goes in as the buffer's capacity and comes back as the compressed size. 9 selects blocks
    // of 900k, and the zeros mean no messages and the default work factor.
    if (BZ2_bzBuffToBuffCompress(out.data(), &n, const_cast<char*>(text.data()),
                                 static_cast<unsigned>(text.size()), 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("BZ2_bzBuffToBuffCompress");
    }
    return std::string(out.data(), n);
}

std::string xz(const std::string& text) {
    std::vector<uint8_t> out(lzma_stream_buffer_bound(text.size()));
    // The write position within out: the encoder starts there and advances it to the end of the
    // data.
    std::size_t n = 0;
    if (lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr,
                                reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                out.data(), &n, out.size()) != LZMA_OK) {
        throw std::runtime_error("lzma_easy_buffer_encode");
    }
    return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

std::string lzma(const std::string& text) {
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, 1);
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&s, &opt) != LZMA_OK) throw std::runtime_error("lzma_alone_encoder");
    // The bound is meant for the .xz container, so some room is added. One call must finish the
    // stream, since anything but LZMA_STREAM_END throws.
    std::vector<uint8_t> out(lzma_stream_buffer_bound(text.size()) + 64);
    s.next_in = reinterpret_cast<const uint8_t*>(text.data());
    s.avail_in = text.size();
    s.next_out = out.data();
    s.avail_out = out.size();
    const lzma_ret r = lzma_code(&s, LZMA_FINISH);
    // Computed from the space left over, before the encoder's memory is released.
    const std::size_t n = out.size() - s.avail_out;
    lzma_end(&s);
    if (r != LZMA_STREAM_END) throw std::runtime_error("lzma_code");
    return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

} // namespace

std::string compress(const std::string& text, Brelt::Compression c) {
    switch (c) {
    case Brelt::Compression::gzip:
        return gzip(text);
    case Brelt::Compression::bzip2:
        return bzip2(text);
    case Brelt::Compression::xz:
        return xz(text);
    case Brelt::Compression::lzma:
        return lzma(text);
    case Brelt::Compression::none:
        break;
    }
    // Reached for Compression::none, which lets a test treat plain text like the packed formats.
    return text;
}

} // namespace pack
