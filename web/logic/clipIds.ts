// Ids of clips: a server row's id, or a local entry's "local_" id.

/** True for the id of a clip that exists only in this program's history. */
export function isLocalId(id: string | null | undefined): boolean {
  return typeof id === "string" && id.startsWith("local_");
}
