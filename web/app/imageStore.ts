// Full pictures of image clips, kept apart from the clip list: in IndexedDB,
// keyed by the clip's content hash, as the PNG bytes. The list in local
// storage keeps only a small thumbnail, so a history full of screenshots
// fits and the page holds a picture in memory only while it is copied.
// Where IndexedDB is missing (a test environment) the pictures stay in
// memory for the run.

export interface ImageStore {
  /** Keeps the picture of `hash`; false when it could not be written. */
  put(hash: string, dataUrl: string): Promise<boolean>;
  /** The picture as a PNG data URL, or null when none is kept. */
  get(hash: string): Promise<string | null>;
  remove(hashes: readonly string[]): Promise<void>;
  /** Every hash with a picture kept. */
  keys(): Promise<string[]>;
}

export const imageDatabaseName = "quillane_images_v1";
const objectStoreName = "images";
const pngPrefix = "data:image/png;base64,";

/** The bytes of a base64 data URL (the part after its first comma). */
export function dataUrlBytes(dataUrl: string): Uint8Array<ArrayBuffer> {
  const comma = dataUrl.indexOf(",");
  const binary = atob(comma < 0 ? dataUrl : dataUrl.slice(comma + 1));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export function pngDataUrl(bytes: Uint8Array): string {
  const parts: string[] = [];
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + chunk) as unknown as number[]));
  }
  return pngPrefix + btoa(parts.join(""));
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error("aborted"));
  });
}

function openDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const open = factory.open(imageDatabaseName, 1);
    open.onupgradeneeded = () => {
      if (!open.result.objectStoreNames.contains(objectStoreName)) open.result.createObjectStore(objectStoreName);
    };
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
    open.onblocked = () => reject(new Error("the picture store is blocked"));
  });
}

export function indexedDbImageStore(factory: IDBFactory): ImageStore {
  let database: Promise<IDBDatabase> | null = null;
  const db = () => {
    database ??= openDatabase(factory).catch((error) => {
      database = null; // tried again next time
      throw error;
    });
    return database;
  };
  const store = async (mode: IDBTransactionMode) => {
    const tx = (await db()).transaction(objectStoreName, mode);
    return { tx, images: tx.objectStore(objectStoreName) };
  };
  return {
    async put(hash, dataUrl) {
      try {
        const { tx, images } = await store("readwrite");
        const bytes = dataUrlBytes(dataUrl);
        images.put(bytes.buffer, hash);
        await done(tx);
        return true;
      } catch {
        return false;
      }
    },
    async get(hash) {
      try {
        const { images } = await store("readonly");
        const value = await request(images.get(hash));
        return value instanceof ArrayBuffer ? pngDataUrl(new Uint8Array(value)) : null;
      } catch {
        return null;
      }
    },
    async remove(hashes) {
      if (hashes.length === 0) return;
      try {
        const { tx, images } = await store("readwrite");
        for (const hash of hashes) images.delete(hash);
        await done(tx);
      } catch {
        // Left for the sweep at the next start.
      }
    },
    async keys() {
      try {
        const { images } = await store("readonly");
        return (await request(images.getAllKeys())).map(String);
      } catch {
        return [];
      }
    },
  };
}

export function memoryImageStore(): ImageStore {
  const pictures = new Map<string, string>();
  return {
    put: async (hash, dataUrl) => (pictures.set(hash, dataUrl), true),
    get: async (hash) => pictures.get(hash) ?? null,
    remove: async (hashes) => hashes.forEach((hash) => pictures.delete(hash)),
    keys: async () => [...pictures.keys()],
  };
}

/** The page's picture store: IndexedDB where the engine has it. */
export function openImageStore(): ImageStore {
  const factory = typeof indexedDB === "undefined" ? undefined : indexedDB;
  return factory ? indexedDbImageStore(factory) : memoryImageStore();
}
