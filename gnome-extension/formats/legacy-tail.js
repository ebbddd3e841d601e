
class ClipboardBridgeExtension {
    enable() {
        this._bridge = new ClipboardBridge();
    }

    disable() {
        this._bridge?.destroy();
        this._bridge = null;
    }
}

// eslint-disable-next-line no-unused-vars
function init() {
    return new ClipboardBridgeExtension();
}
