// Which of the types a clipboard owner offers is read as its text. The
// shell's own copy, kept when the owner exits, offers one of these too.
const SELECTION_TEXT_TYPES = ['text/plain;charset=utf-8', 'UTF8_STRING', 'text/plain'];

// The first text type the owner offers, in order of preference, or null.
function preferredTextType(mimetypes) {
    return SELECTION_TEXT_TYPES.find(type => mimetypes.includes(type)) ?? null;
}
