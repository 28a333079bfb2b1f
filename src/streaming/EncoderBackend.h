#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {

class ScreenPicture;

// One encoder library behind the Encoder: it converts a screen picture into its
// own input, encodes it and hands back the frame's bytes. The Encoder keeps the
// queue, the frames in flight, their timing and the sink, so a backend knows
// nothing of them. A backend is made and used on the "encoder" queue, one call at
// a time, and destroyed once that queue has stopped; the library's own threads are
// the backend's.
class EncoderBackend {
  public:
    using Payload = std::vector<std::uint8_t>;

    // The one place where the library is chosen. width and height: positive even
    // numbers. Throws kestrow::Error ("Encoder", the library's status) when none opens.
    static std::unique_ptr<EncoderBackend> open(int width, int height);

    virtual ~EncoderBackend() = default;

    // The encoder in use, as the log names it.
    virtual const std::string& name() const = 0;

    // Called once before the first frame, for work that would otherwise slow it;
    // stops between its own frames once `frameWaits` says a real frame is waiting,
    // which would otherwise wait for all of them.
    // Whatever it leaves in the library comes out with sequence numbers below 0.
    virtual void warmUp(const std::atomic<bool>& frameWaits) = 0;

    enum class Submission {
        accepted,
        notCopied,  // the picture could not be converted into the library's input
        refused,    // the library refused the converted picture
    };
    struct Submitted {
        Submission result = Submission::accepted;
        int status = 0;  // the library's, when refused
    };
    // Converts picture into an input of the backend's size, stretching it to fill as
    // Encoder says, and hands it to the library as frame number sequence (0, 1, 2, …
    // in submission order). The picture is not read after the call.
    virtual Submitted submit(const ScreenPicture& picture, std::int64_t sequence,
                             bool forceKeyframe) = 0;

    struct Received {
        enum class Kind {
            pending,  // nothing ready yet
            failed,   // the library failed; status says how
            packet,
        };
        Kind kind = Kind::pending;
        int status = 0;
        std::int64_t sequence = 0;
        int flags = 0;         // the library's own bits for the packet, as the log shows them
        bool damaged = false;  // the library marked the packet unfit to show
        std::optional<Payload> config =
            {};              // key frames: the config payload, when the sets are known
        Payload frame = {};  // the frame payload
    };
    // The library's next result. A frame comes back once, after its submission, in
    // submission order; one the library dropped never comes back.
    virtual Received receive() = 0;
};

}  // namespace kestrow
