// The video payloads (docs/protocol.md, "What the host sends"): a config's two
// parameter sets, which become WebCodecs' avcC description and codec string, and a
// frame's length-prefixed NAL units.
import { concat, view, written } from "./bytes.js";

const sequenceParameterSetType = 7;
const pictureParameterSetType = 8;
const largestRecordedUnit = 0xffff; // an avcC record gives each set a 16-bit length

export interface Config {
    sequence: Uint8Array; // the SPS NAL unit, without a start code
    picture: Uint8Array; // the PPS
}

export function nalType(unit: Uint8Array): number {
    return (unit[0] ?? 0) & 0x1f;
}

// The units of a frame, or nothing unless their lengths add up to the payload exactly
// with no unit empty.
export function decodeFrame(payload: Uint8Array): Uint8Array[] | undefined {
    const data = view(payload);
    const units: Uint8Array[] = [];
    let at = 0;
    while (at < payload.length) {
        if (payload.length - at < 4) return undefined;
        const length = data.getUint32(at);
        at += 4;
        if (length === 0 || length > payload.length - at) return undefined;
        units.push(payload.subarray(at, at + length));
        at += length;
    }
    return units.length > 0 ? units : undefined;
}

export function decodeConfig(payload: Uint8Array): Config | undefined {
    const units = decodeFrame(payload);
    if (units?.length !== 2) return undefined;
    const [sequence, picture] = units as [Uint8Array, Uint8Array];
    if (
        nalType(sequence) !== sequenceParameterSetType ||
        sequence.length < 4 ||
        nalType(picture) !== pictureParameterSetType ||
        sequence.length > largestRecordedUnit ||
        picture.length > largestRecordedUnit
    )
        return undefined;
    return { sequence, picture };
}

function withShortLength(unit: Uint8Array): Uint8Array {
    return concat(
        written(2, (data) => data.setUint16(0, unit.length)),
        unit,
    );
}

// The AVCDecoderConfigurationRecord (avcC): profile, compatibility and level from the
// SPS, 4-byte NAL lengths, one SPS and one PPS.
export function decoderRecord(config: Config): Uint8Array {
    const { sequence, picture } = config;
    return concat(
        Uint8Array.of(1, sequence[1]!, sequence[2]!, sequence[3]!, 0xff, 0xe1),
        withShortLength(sequence),
        Uint8Array.of(1),
        withShortLength(picture),
    );
}

// "avc1.PPCCLL": the SPS's profile, constraint flags and level in hexadecimal.
export function codecString(config: Config): string {
    const hexByte = (byte: number) => byte.toString(16).padStart(2, "0").toUpperCase();
    return "avc1." + [1, 2, 3].map((i) => hexByte(config.sequence[i]!)).join("");
}
