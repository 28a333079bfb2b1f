import { utf8 } from "./bytes.js";

// The text in pieces of at most `largest` UTF-8 bytes, never splitting a character.
export function piecesWithin(text: string, largest: number): string[] {
    const pieces: string[] = [];
    let piece = "";
    let bytes = 0;
    for (const character of text) {
        const size = utf8(character).length;
        if (bytes + size > largest) {
            pieces.push(piece);
            piece = "";
            bytes = 0;
        }
        piece += character;
        bytes += size;
    }
    if (piece !== "") pieces.push(piece);
    return pieces;
}
