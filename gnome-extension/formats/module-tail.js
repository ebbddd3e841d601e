
export default class ClipboardBridgeExtension extends Extension {
    enable() {
        this._bridge = new ClipboardBridge();
    }

    disable() {
        this._bridge?.destroy();
        this._bridge = null;
    }
}
