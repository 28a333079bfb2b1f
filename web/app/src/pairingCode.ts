// The pairing code as the panel shows it: the first 8 code characters of what was
// typed, in two groups of four ("K7QM-3XTD"). Grouping is only display; the key is
// derived from the characters alone (docs/protocol.md, "Pairing code").

const alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
export const codeLength = 8;

// The code characters of a text, as normalising keeps them: upper-cased with the full
// case mapping, then each user-perceived character that is, or is canonically
// equivalent to, an alphabet character.
export function codeCharacters(text: string): string {
    const upper = text.toUpperCase();
    const characters = new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(upper);
    let kept = "";
    for (const { segment } of characters) {
        const single = segment.normalize("NFC");
        if (single.length === 1 && alphabet.includes(single)) kept += single;
        if (kept.length === codeLength) break;
    }
    return kept;
}

export function groupedCode(text: string): string {
    const kept = codeCharacters(text);
    return kept.length > 4 ? kept.slice(0, 4) + "-" + kept.slice(4) : kept;
}
