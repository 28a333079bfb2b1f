// What the page tells its drawing worker, and the worker's answer to a reading.
export type ToDrawing =
    | { kind: "canvas"; canvas: OffscreenCanvas }
    | { kind: "size"; width: number; height: number }
    | { kind: "picture"; picture: VideoFrame }
    | { kind: "read"; id: number }
    | { kind: "close" };

// A copy of the canvas as last drawn, for the reading of the same id.
export interface Shown {
    id: number;
    picture: ImageBitmap;
}
