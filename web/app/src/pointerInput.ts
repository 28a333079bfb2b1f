// Pointers on the stream's picture as touches: one contact as `touch`, or, where the
// host uses `touches`, every pointer in contact as one of up to five contacts.
import { TouchPhase } from "./controlMessages.js";
import type { Contact } from "./deviceInput.js";
import { mostContacts } from "./deviceInput.js";

export interface Position {
    x: number; // fractions of the picture's width and height
    y: number;
}

export type Sent = { touch: { phase: TouchPhase } & Position } | { touches: Contact[] };

// Follows the pointers in contact; each event gives what to send, if anything.
export class PointerContacts {
    private contacts = new Map<number, Contact>(); // by the browser's pointer id
    private primary: number | undefined;

    constructor(private readonly several: boolean) {}

    down(pointer: number, at: Position): Sent | undefined {
        if (!this.several) {
            if (this.primary !== undefined) return undefined;
            this.primary = pointer;
            return { touch: { phase: TouchPhase.down, ...at } };
        }
        if (this.contacts.size >= mostContacts || this.contacts.has(pointer)) return undefined;
        const used = new Set([...this.contacts.values()].map((contact) => contact.id));
        let id = 0;
        while (used.has(id)) ++id;
        this.contacts.set(pointer, { id, phase: TouchPhase.down, ...at });
        return this.changed(pointer);
    }

    moved(pointer: number, at: Position): Sent | undefined {
        if (!this.several) return pointer === this.primary ? { touch: { phase: TouchPhase.moved, ...at } } : undefined;
        const contact = this.contacts.get(pointer);
        if (!contact) return undefined;
        Object.assign(contact, { phase: TouchPhase.moved }, at);
        return this.changed(pointer);
    }

    up(pointer: number, at: Position): Sent | undefined {
        if (!this.several) {
            if (pointer !== this.primary) return undefined;
            this.primary = undefined;
            return { touch: { phase: TouchPhase.up, ...at } };
        }
        const contact = this.contacts.get(pointer);
        if (!contact) return undefined;
        Object.assign(contact, { phase: TouchPhase.up }, at);
        const sent = this.changed(pointer);
        this.contacts.delete(pointer);
        return sent;
    }

    // The changed contact with every other one in contact where it stays, so the
    // simulator sees the whole hand at once.
    private changed(pointer: number): Sent {
        const changed = this.contacts.get(pointer)!;
        const others = [...this.contacts.entries()]
            .filter(([other]) => other !== pointer)
            .map(([, contact]) => ({ ...contact, phase: TouchPhase.moved }));
        return { touches: [{ ...changed }, ...others] };
    }
}
