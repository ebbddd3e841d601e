// Stands in for the shell's own resource:///org/gnome/shell/extensions/extension.js
// when the extension is loaded outside GNOME Shell: the base class that an
// extension's default export extends.
export class Extension {
    constructor(metadata) {
        this.metadata = metadata;
    }
}
