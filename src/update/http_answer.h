#pragma once
// The answer of a web server to one HTTP/1.x GET, read as its bytes arrive: the status line and
// the header lines, then the body by its length, in chunks, or up to the end of the connection.
// Both parts have a limit of their own that holds however the body is sent, so that a server
// that answers without end takes no more memory than the limits. Plain C++, fuzzed.

#include <cstddef>
#include <string>
#include <string_view>

namespace krd5::update {

class HttpAnswerReader {
  public:
    enum class State {
        Head,    // reading the status line and headers
        Body,    // reading the body
        Done,    // the whole answer is read
        Failed,  // see error()
    };

    HttpAnswerReader(std::size_t headLimit, std::size_t bodyLimit)
        : headLimit_(headLimit), bodyLimit_(bodyLimit) {}

    // Takes the next bytes of the connection.
    State Feed(std::string_view bytes);
    // The server closed the connection: a body that runs to the end is complete now, any
    // other answer cut short fails.
    State End();

    State state() const { return state_; }
    int status() const { return status_; }  // 0 until a status line was read
    const std::string& body() const { return body_; }
    // Why the answer failed: "headers larger than 16384 bytes", "answer larger than 65536
    // bytes", "not an HTTP answer", "a damaged chunk", "the answer ended early".
    const std::string& error() const { return error_; }

  private:
    enum class Framing { Length, Chunked, UntilClose };
    enum class ChunkPart { Size, Data, DataEnd, Trailer };

    State Fail(std::string why);
    void ReadHead();
    void ReadBody();
    // One line of the chunked framing, without its line end; false while incomplete.
    bool TakeLine(std::string& line);
    bool AddBody(std::string_view bytes);

    std::size_t headLimit_;
    std::size_t bodyLimit_;
    State state_ = State::Head;
    std::string pending_;        // bytes taken but not yet used
    std::size_t headBytes_ = 0;  // head and trailer bytes read so far, all answers counted
    int status_ = 0;
    Framing framing_ = Framing::UntilClose;
    std::size_t remaining_ = 0;  // Length: body bytes still to come; Chunked: of this chunk
    ChunkPart chunk_ = ChunkPart::Size;
    std::string body_;
    std::string error_;
};

}  // namespace krd5::update
