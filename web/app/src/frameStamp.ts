// Reads the stand-in simulator's frame stamp from a decoded picture: 16 × 6 cells in
// the bottom-left corner, cell edges at multiples of width / 48, white for 1, with a
// CRC-16/CCITT-FALSE over the frame counter and the drawing time (the layout is the
// kit's, simkit/stamp/FrameStamp.h).

export interface FrameStamp {
    frame: number;
    microseconds: number; // CLOCK_MONOTONIC, low 48 bits
}

const columns = 16;
const rows = 6;
const cellsAcross = 48;
export const minimumWidth = cellsAcross * 4;

function edge(index: number, width: number): number {
    return Math.floor((index * width) / cellsAcross);
}

// The rectangle the stamp covers in a picture of that size, or nothing when it holds none.
export function stampArea(width: number, height: number) {
    const side = edge(rows, width);
    if (width < minimumWidth || height < side) return undefined;
    return { x: 0, y: height - side, width: edge(columns, width), height: side };
}

function crc16(bytes: Uint8Array): number {
    let crc = 0xffff;
    for (const byte of bytes) {
        crc ^= byte << 8;
        for (let bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? ((crc << 1) ^ 0x1021) & 0xffff : (crc << 1) & 0xffff;
    }
    return crc;
}

// `luma` is the picture's luma (the Y plane of the decoded video, one byte a pixel,
// `rowBytes` a row) from the stamp area's top-left corner on; `width` is the whole
// picture's width, which sets the geometry.
export function readStamp(luma: Uint8Array, width: number, rowBytes: number): FrameStamp | undefined {
    const side = edge(rows, width);
    const areaWidth = edge(columns, width);
    if (width < minimumWidth || rowBytes < areaWidth || luma.length < (side - 1) * rowBytes + areaWidth)
        return undefined;
    const bytes = new Uint8Array(12);
    for (let bit = 0; bit < columns * rows; ++bit) {
        const column = bit % columns;
        const row = Math.floor(bit / columns);
        const left = edge(column, width);
        const right = edge(column + 1, width);
        const top = edge(row, width);
        const bottom = edge(row + 1, width);
        const insetX = Math.floor((right - left) / 4);
        const insetY = Math.floor((bottom - top) / 4);
        let sum = 0;
        let count = 0;
        for (let y = top + insetY; y < bottom - insetY; ++y) {
            for (let x = left + insetX; x < right - insetX; ++x) {
                sum += luma[y * rowBytes + x]!;
                ++count;
            }
        }
        if (count > 0 && Math.floor(sum / count) >= 128) bytes[bit >> 3]! |= 0x80 >> (bit & 7);
    }
    const crc = crc16(bytes.subarray(0, 10));
    if (bytes[10] !== crc >> 8 || bytes[11] !== (crc & 0xff)) return undefined;
    const data = new DataView(bytes.buffer);
    return { frame: data.getUint32(0), microseconds: data.getUint16(4) * 2 ** 32 + data.getUint32(6) };
}
