// Pointers on the stream's picture as touches: one pointer as `touch`; where the host
// uses `touches`, a second pointer coming down turns the gesture into contacts of
// `touches` (the single touch lifted first), until every pointer is up again.
import { TouchPhase } from "./controlMessages.js";
import type { Contact } from "./deviceInput.js";
import { mostContacts } from "./deviceInput.js";

export interface Position {
    x: number; // fractions of the picture's width and height
    y: number;
}

export type Sent = { touch: { phase: TouchPhase } & Position } | { touches: Contact[] };

// Follows the pointers in contact; each event gives what to send, in order.
export class PointerContacts {
    private primary: { pointer: number; at: Position } | undefined; // the single touch
    private contacts = new Map<number, Contact>(); // by the browser's pointer id, in `touches`

    constructor(private readonly several: boolean) {}

    down(pointer: number, at: Position): Sent[] {
        if (this.contacts.size > 0) return this.added(pointer, at);
        if (!this.primary) {
            this.primary = { pointer, at };
            return [{ touch: { phase: TouchPhase.down, ...at } }];
        }
        if (!this.several || pointer === this.primary.pointer) return [];
        const lifted = this.primary;
        this.primary = undefined;
        this.contacts.set(lifted.pointer, { id: 0, phase: TouchPhase.down, ...lifted.at });
        const [both] = this.added(pointer, at);
        // The lifted touch comes down again as a contact, together with the new one.
        if (both && "touches" in both) both.touches[1]!.phase = TouchPhase.down;
        return [{ touch: { phase: TouchPhase.up, ...lifted.at } }, ...(both ? [both] : [])];
    }

    moved(pointer: number, at: Position): Sent[] {
        if (this.primary?.pointer === pointer) {
            this.primary.at = at;
            return [{ touch: { phase: TouchPhase.moved, ...at } }];
        }
        return this.changed(pointer, TouchPhase.moved, at);
    }

    up(pointer: number, at: Position): Sent[] {
        if (this.primary?.pointer === pointer) {
            this.primary = undefined;
            return [{ touch: { phase: TouchPhase.up, ...at } }];
        }
        const sent = this.changed(pointer, TouchPhase.up, at);
        this.contacts.delete(pointer);
        return sent;
    }

    private added(pointer: number, at: Position): Sent[] {
        if (this.contacts.size >= mostContacts || this.contacts.has(pointer)) return [];
        const used = new Set([...this.contacts.values()].map((contact) => contact.id));
        let id = 0;
        while (used.has(id)) ++id;
        this.contacts.set(pointer, { id, phase: TouchPhase.down, ...at });
        return this.changed(pointer, TouchPhase.down, at);
    }

    // The changed contact with every other one in contact where it stays, so the
    // simulator sees the whole hand at once.
    private changed(pointer: number, phase: TouchPhase, at: Position): Sent[] {
        const contact = this.contacts.get(pointer);
        if (!contact) return [];
        Object.assign(contact, { phase }, at);
        const others = [...this.contacts.entries()]
            .filter(([other]) => other !== pointer)
            .map(([, other]) => ({ ...other, phase: TouchPhase.moved }));
        return [{ touches: [{ ...contact }, ...others] }];
    }
}
