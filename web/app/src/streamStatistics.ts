// What a stream did in one statistics period, in the line the desktop viewer prints:
// "60 frames (30 fps), 4.2 Mbit/s, decode 2.1 ms (worst 3.4 ms), round trip 0.8 ms,
// skipped 2". Parts without a measurement are left out. (The viewer's glass-to-glass
// part needs the machine's monotonic clock, which a page does not have.)

class Spread {
    total = 0;
    worst = 0;
    count = 0;

    add(value: number) {
        this.worst = this.count === 0 ? value : Math.max(this.worst, value);
        this.total += value;
        ++this.count;
    }
}

export class StreamStatistics {
    private frames = 0;
    private bytes = 0;
    private skips = 0;
    private decode = new Spread();
    private lastRoundTrip: number | undefined;

    received(bytes: number) {
        this.bytes += bytes;
    }

    decoded(decodeMilliseconds: number) {
        ++this.frames;
        this.decode.add(decodeMilliseconds);
    }

    skipped() {
        ++this.skips;
    }

    roundTrip(milliseconds: number) {
        this.lastRoundTrip = milliseconds;
    }

    // The line for a period of that many seconds; starts the next period. The round
    // trip carries over: it is the latest one measured.
    line(seconds: number): string {
        const period = Math.max(seconds, 1e-9);
        let text = `${this.frames} frames (${(this.frames / period).toFixed(0)} fps), ${((this.bytes * 8) / period / 1e6).toFixed(1)} Mbit/s`;
        const { decode } = this;
        if (decode.count > 0)
            text += `, decode ${(decode.total / decode.count).toFixed(1)} ms (worst ${decode.worst.toFixed(1)} ms)`;
        if (this.lastRoundTrip !== undefined) text += `, round trip ${this.lastRoundTrip.toFixed(1)} ms`;
        if (this.skips > 0) text += `, skipped ${this.skips}`;
        this.frames = 0;
        this.bytes = 0;
        this.skips = 0;
        this.decode = new Spread();
        return text;
    }
}
