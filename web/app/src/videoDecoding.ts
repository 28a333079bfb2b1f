// The stream's video through WebCodecs: each config configures a VideoDecoder (codec
// string from the SPS, the avcC description, optimised for latency), and every frame
// is one chunk, a key chunk when a config came right before it. Pictures come out in
// order with how long their decoding took.
import { codecString, decodeConfig, decoderRecord } from "./videoPayloads.js";
import type { Config } from "./videoPayloads.js";

export interface Decoded {
    picture: VideoFrame;
    decodeMilliseconds: number;
}

export class VideoDecoding {
    private decoder: VideoDecoder | undefined;
    private config: Config | undefined;
    private nextIsKey = false;
    private waitingForKey = true;
    private chunkCount = 0;
    private decodeStarted = new Map<number, number>(); // chunk timestamp → performance.now()

    constructor(
        private readonly picture: (decoded: Decoded) => void,
        private readonly skipped: () => void,
        private readonly failed: (reason: string) => void,
    ) {}

    configure(payload: Uint8Array) {
        const config = decodeConfig(payload);
        if (!config) return this.skipped();
        this.nextIsKey = true;
        if (this.decoder?.state === "configured" && this.config && sameConfig(this.config, config)) return;
        this.config = config;
        this.decoder ??= this.madeDecoder();
        this.decoder.configure({
            codec: codecString(config),
            description: decoderRecord(config),
            optimizeForLatency: true,
        });
    }

    frame(payload: Uint8Array) {
        const key = this.nextIsKey;
        this.nextIsKey = false;
        if (key) this.waitingForKey = false;
        if (!this.decoder || this.decoder.state !== "configured" || this.waitingForKey) return this.skipped();
        const timestamp = this.chunkCount++;
        this.decodeStarted.set(timestamp, performance.now());
        this.decoder.decode(new EncodedVideoChunk({ type: key ? "key" : "delta", timestamp, data: payload }));
    }

    close() {
        if (this.decoder && this.decoder.state !== "closed") this.decoder.close();
    }

    private madeDecoder(): VideoDecoder {
        return new VideoDecoder({
            output: (picture) => {
                const started = this.decodeStarted.get(picture.timestamp);
                // Chunks the decoder dropped come out never: forget them with this one.
                for (const timestamp of this.decodeStarted.keys())
                    if (timestamp <= picture.timestamp) this.decodeStarted.delete(timestamp);
                this.picture({ picture, decodeMilliseconds: started === undefined ? 0 : performance.now() - started });
            },
            error: (error) => {
                // A new decoder at the next config; until then every frame is skipped.
                this.decoder = undefined;
                this.waitingForKey = true;
                this.decodeStarted.clear();
                this.failed(`The video did not decode: ${error.message}`);
            },
        });
    }
}

function sameConfig(a: Config, b: Config): boolean {
    const same = (x: Uint8Array, y: Uint8Array) => x.length === y.length && x.every((byte, i) => byte === y[i]);
    return same(a.sequence, b.sequence) && same(a.picture, b.picture);
}
