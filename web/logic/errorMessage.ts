// The message of a thrown value, for the line or toast that reports it.

/** An Error's message, a thrown text, or an object's text `message`; otherwise "". */
export function messageOf(error: unknown): string {
  if (typeof error === "string") return error;
  if (typeof error === "object" && error !== null && "message" in error) {
    const { message } = error as { message: unknown };
    return typeof message === "string" ? message : "";
  }
  return "";
}
