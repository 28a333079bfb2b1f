// The pairing code as the panel shows it: the code characters of what was typed, in
// two groups of four ("K7QM-3XTD"). Grouping is only display; the key is derived from
// the characters alone.
import { normalisePairingCode } from "./crypto/pairingKey.js";

export function groupedCode(text: string): string {
    const kept = normalisePairingCode(text);
    return kept.length > 4 ? kept.slice(0, 4) + "-" + kept.slice(4) : kept;
}
