// The stream's canvas, drawn off the page's thread: the page's messages and decoded
// pictures never wait for a drawing. Only the newest picture is drawn, in the worker's
// own animation frame (or at once where a worker has none).
import type { Shown, ToDrawing } from "./drawMessages.js";
import { NewestPicture } from "./newestPicture.js";

interface DrawingScope {
    addEventListener(type: "message", listener: (event: MessageEvent<ToDrawing>) => void): void;
    postMessage(message: Shown, transfer: Transferable[]): void;
    requestAnimationFrame?: (then: () => void) => number;
    close(): void;
}

const scope = self as unknown as DrawingScope;
let canvas: OffscreenCanvas | undefined;
let context: OffscreenCanvasRenderingContext2D | null = null;

const inFrames = scope.requestAnimationFrame
    ? (then: () => void) => void scope.requestAnimationFrame!(then)
    : (then: () => void) => then();
const newest = new NewestPicture<VideoFrame>(inFrames, (picture) => {
    if (canvas && context) context.drawImage(picture, 0, 0, canvas.width, canvas.height);
});

scope.addEventListener("message", ({ data }) => {
    switch (data.kind) {
        case "canvas":
            canvas = data.canvas;
            context = canvas.getContext("2d", { alpha: false });
            return;
        case "size":
            if (!canvas) return;
            canvas.width = data.width;
            canvas.height = data.height;
            return;
        case "picture":
            return newest.put(data.picture);
        case "read":
            if (!canvas) return;
            void createImageBitmap(canvas).then((picture) => scope.postMessage({ id: data.id, picture }, [picture]));
            return;
        case "close":
            newest.close();
            return scope.close();
    }
});
