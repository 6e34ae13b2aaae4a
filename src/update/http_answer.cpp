/*
 * Parses one HTTP/1.x answer as its bytes arrive. Feed appends bytes to pending_, ReadHead cuts
 * complete heads off it and picks a framing, and ReadBody drains pending_ into body_ by length, by
 * chunks or until End. Head and trailer bytes count against headLimit_ across interim answers, and
 * body bytes count against bodyLimit_. Every overflow or malformed part goes through Fail, after
 * which Feed and End only return Failed.
 */
#include "update/http_answer.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace krd5::update {

namespace {

// A chunk's size line is a few hex digits and perhaps an extension; a longer one is no chunk.
constexpr std::size_t kChunkLineLimit = 1024;

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// Drops the buffered bytes and releases their memory, since a failed reader has nothing more to
// parse.
HttpAnswerReader::State HttpAnswerReader::Fail(std::string why) {
    state_ = State::Failed;
    error_ = std::move(why);
    pending_.clear();
    pending_.shrink_to_fit();
    return state_;
}

HttpAnswerReader::State HttpAnswerReader::Feed(std::string_view bytes) {
    if (state_ == State::Done || state_ == State::Failed) return state_;
    pending_.append(bytes);
    // Both steps run in one call, so body bytes that came with the end of the head are parsed at
    // once.
    if (state_ == State::Head) ReadHead();
    if (state_ == State::Body) ReadBody();
    return state_;
}

HttpAnswerReader::State HttpAnswerReader::End() {
    // Without a length or chunks, the close is what ends the body; a reader already Done or Failed
    // stays as it is.
    if (state_ == State::Body && framing_ == Framing::UntilClose) {
        state_ = State::Done;
        return state_;
    }
    if (state_ == State::Head || state_ == State::Body) return Fail("the answer ended early");
    return state_;
}

void HttpAnswerReader::ReadHead() {
    while (state_ == State::Head) {
        std::size_t end = pending_.find("\r\n\r\n");
        std::size_t endLength = 4;
        // A bare double LF also ends the head, whichever of the two ends comes first.
        if (const std::size_t bare = pending_.find("\n\n"); bare < end) {
            end = bare;
            endLength = 2;
        }
        if (end == std::string::npos) {
            // With no end yet, this fails only once the unfinished head plus earlier heads exceeds
            // the limit; otherwise it waits for more bytes.
            if (headBytes_ + pending_.size() > headLimit_)
                Fail("headers larger than " + std::to_string(headLimit_) + " bytes");
            return;
        }
        headBytes_ += end + endLength;
        if (headBytes_ > headLimit_) {
            Fail("headers larger than " + std::to_string(headLimit_) + " bytes");
            return;
        }
        const std::string head = pending_.substr(0, end);
        pending_.erase(0, end + endLength);

        // "HTTP/1.1 200 OK"
        std::size_t lineEnd = head.find('\n');
        const std::string_view statusLine = Trim(
            std::string_view(head).substr(0, lineEnd == std::string::npos ? head.size() : lineEnd));
        // Twelve characters are the least that reach the three status digits, as in "HTTP/1.1
        // 200", which also keeps indices 8 to 11 in range.
        if (statusLine.size() < 12 || statusLine.substr(0, 7) != "HTTP/1." ||
            statusLine[8] != ' ') {
            Fail("not an HTTP answer");
            return;
        }
        int status = 0;
        const auto code = statusLine.substr(9, 3);
        const auto parsed = std::from_chars(code.data(), code.data() + code.size(), status);
        // The code must be exactly three digits and at least 100, so "20x" and "099" are rejected.
        if (parsed.ec != std::errc() || parsed.ptr != code.data() + 3 || status < 100) {
            Fail("not an HTTP answer");
            return;
        }
        status_ = status;
        // An interim answer (100 Continue...) is followed by the real one.
        if (status < 200) continue;

        bool chunked = false;
        bool haveLength = false;
        std::size_t length = 0;
        std::size_t start = lineEnd == std::string::npos ? head.size() : lineEnd + 1;
        while (start < head.size()) {
            std::size_t next = head.find('\n', start);
            if (next == std::string::npos) next = head.size();
            const std::string_view line = std::string_view(head).substr(start, next - start);
            start = next + 1;
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            const std::string name = Lower(Trim(line.substr(0, colon)));
            const std::string_view value = Trim(line.substr(colon + 1));
            if (name == "transfer-encoding") {
                const std::string codings = Lower(value);
                // Only a codings list that ends in chunked frames the body that way: "gzip,
                // chunked" does, "chunked, gzip" does not.
                chunked =
                    codings.size() >= 7 && codings.compare(codings.size() - 7, 7, "chunked") == 0;
            } else if (name == "content-length") {
                std::size_t n = 0;
                const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
                // A length too big for size_t is reported as over the body limit.
                if (r.ec == std::errc::result_out_of_range) {
                    Fail("answer larger than " + std::to_string(bodyLimit_) + " bytes");
                    return;
                }
                // Anything after the digits fails, and a repeated Content-Length must carry the
                // same number.
                if (r.ec != std::errc() || r.ptr != value.data() + value.size() ||
                    (haveLength && n != length)) {
                    Fail("not an HTTP answer");
                    return;
                }
                haveLength = true;
                length = n;
            }
        }
        state_ = State::Body;
        // The checks run in this order: 204 and 304 never have a body, chunked wins over a length,
        // and with neither the body runs until close.
        if (status == 204 || status == 304) {
            state_ = State::Done;
        } else if (chunked) {
            framing_ = Framing::Chunked;
            chunk_ = ChunkPart::Size;
        } else if (haveLength) {
            if (length > bodyLimit_) {
                Fail("answer larger than " + std::to_string(bodyLimit_) + " bytes");
                return;
            }
            framing_ = Framing::Length;
            remaining_ = length;
            // A zero length completes the answer together with the head.
            if (remaining_ == 0) state_ = State::Done;
        } else {
            framing_ = Framing::UntilClose;
        }
    }
}

bool HttpAnswerReader::AddBody(std::string_view bytes) {
    // Every body byte passes here, so body_ never exceeds bodyLimit_ under any framing.
    if (body_.size() + bytes.size() > bodyLimit_) {
        Fail("answer larger than " + std::to_string(bodyLimit_) + " bytes");
        return false;
    }
    body_.append(bytes);
    return true;
}

bool HttpAnswerReader::TakeLine(std::string& line) {
    const std::size_t end = pending_.find('\n');
    if (end == std::string::npos) {
        // A size line still unfinished after 1024 bytes cannot become valid, so it fails instead
        // of buffering further.
        if (pending_.size() > kChunkLineLimit) Fail("a damaged chunk");
        return false;
    }
    if (end > kChunkLineLimit) {
        Fail("a damaged chunk");
        return false;
    }
    line = pending_.substr(0, end);
    // CRLF and bare LF line ends are both accepted.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pending_.erase(0, end + 1);
    return true;
}

void HttpAnswerReader::ReadBody() {
    if (framing_ != Framing::Chunked) {
        std::string_view take = pending_;
        // Bytes past the declared length are taken from pending_ but dropped by the clear below.
        if (framing_ == Framing::Length) take = take.substr(0, std::min(take.size(), remaining_));
        if (!AddBody(take)) return;
        if (framing_ == Framing::Length) {
            remaining_ -= take.size();
            if (remaining_ == 0) state_ = State::Done;
        }
        pending_.clear();
        return;
    }
    std::string line;
    while (state_ == State::Body) {
        switch (chunk_) {
            case ChunkPart::Size: {
                if (!TakeLine(line)) return;
                // Chunk extensions after ';' are ignored, so "1a;x=1" gives 26.
                const std::string_view digits =
                    Trim(std::string_view(line).substr(0, line.find(';')));
                std::size_t size = 0;
                const auto r =
                    std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
                if (r.ec == std::errc::result_out_of_range) {
                    Fail("answer larger than " + std::to_string(bodyLimit_) + " bytes");
                    return;
                }
                if (digits.empty() || r.ec != std::errc() ||
                    r.ptr != digits.data() + digits.size()) {
                    Fail("a damaged chunk");
                    return;
                }
                // Written as a subtraction so it cannot overflow, because body_.size() never
                // exceeds bodyLimit_. For example, a limit of 65536 with 65000 bytes read allows a
                // chunk of at most 536.
                if (size > bodyLimit_ - body_.size()) {
                    Fail("answer larger than " + std::to_string(bodyLimit_) + " bytes");
                    return;
                }
                remaining_ = size;
                chunk_ = size == 0 ? ChunkPart::Trailer : ChunkPart::Data;
                break;
            }
            case ChunkPart::Data: {
                const std::size_t n = std::min(remaining_, pending_.size());
                if (!AddBody(std::string_view(pending_).substr(0, n))) return;
                pending_.erase(0, n);
                remaining_ -= n;
                // The rest of the chunk comes in a later Feed.
                if (remaining_ > 0) return;
                chunk_ = ChunkPart::DataEnd;
                break;
            }
            case ChunkPart::DataEnd:
                if (!TakeLine(line)) return;
                // The line end after the chunk data must follow straight away.
                if (!line.empty()) {
                    Fail("a damaged chunk");
                    return;
                }
                chunk_ = ChunkPart::Size;
                break;
            case ChunkPart::Trailer:
                if (!TakeLine(line)) return;
                // Trailer lines count against the head limit, with two bytes added for each line
                // end.
                headBytes_ += line.size() + 2;
                if (headBytes_ > headLimit_) {
                    Fail("headers larger than " + std::to_string(headLimit_) + " bytes");
                    return;
                }
                // The empty line after the last chunk and any trailers ends the answer.
                if (line.empty()) state_ = State::Done;
                break;
        }
    }
}

}  // namespace krd5::update
