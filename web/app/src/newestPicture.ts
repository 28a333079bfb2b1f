// The newest decoded picture waiting to be drawn at the next chance: a newer one closes
// the one it replaces, and each is closed once drawn, so the decoder gets its buffers
// back at once and no picture waits behind another.
export interface Closable {
    close(): void;
}

export class NewestPicture<Picture extends Closable> {
    private waiting: Picture | undefined;
    private scheduled = false;

    constructor(
        private readonly schedule: (then: () => void) => void,
        private readonly draw: (picture: Picture) => void,
    ) {}

    put(picture: Picture) {
        this.waiting?.close();
        this.waiting = picture;
        if (this.scheduled) return;
        this.scheduled = true;
        this.schedule(() => this.drawWaiting());
    }

    close() {
        this.waiting?.close();
        this.waiting = undefined;
    }

    private drawWaiting() {
        this.scheduled = false;
        const picture = this.waiting;
        if (!picture) return;
        this.waiting = undefined;
        try {
            this.draw(picture);
        } finally {
            picture.close();
        }
    }
}
