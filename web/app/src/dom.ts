// Small helpers for building the page's elements without a framework.

export function element<Tag extends keyof HTMLElementTagNameMap>(
    tag: Tag,
    properties: Partial<HTMLElementTagNameMap[Tag]> = {},
    ...children: (Node | string)[]
): HTMLElementTagNameMap[Tag] {
    const made = Object.assign(document.createElement(tag), properties);
    made.append(...children);
    return made;
}

export function button(label: string, action: () => void, className = ""): HTMLButtonElement {
    const made = element("button", { type: "button", textContent: label, className });
    made.addEventListener("click", action);
    return made;
}
