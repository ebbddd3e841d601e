// What can still be read of a JSON array whose text is damaged: a list kept
// as one stored value and cut short or broken in one element.

/**
 * The elements of a JSON array that read on their own, from a text that is
 * not JSON as a whole (cut short, or with a damaged element); null when the
 * text is no array at all.
 */
export function salvageArray(text: string): unknown[] | null {
  const start = text.search(/\S/);
  if (start < 0 || text[start] !== "[") return null;
  const entries: unknown[] = [];
  let depth = 0;
  let inString = false;
  let elementStart = start + 1;
  const take = (end: number) => {
    const part = text.slice(elementStart, end);
    if (!part.trim()) return;
    try {
      entries.push(JSON.parse(part));
    } catch {
      // A damaged element: the others still count.
    }
  };
  for (let i = start + 1; i < text.length; i++) {
    const c = text[i];
    if (inString) {
      if (c === "\\") i++;
      else if (c === '"') inString = false;
    } else if (c === '"') inString = true;
    else if (c === "{" || c === "[") depth++;
    else if (c === "}" || c === "]") {
      if (depth === 0) {
        take(i);
        return entries;
      }
      depth--;
    } else if (c === "," && depth === 0) {
      take(i);
      elementStart = i + 1;
    }
  }
  take(text.length);
  return entries;
}
