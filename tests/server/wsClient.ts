// A WebSocket for the realtime client where the platform has none (Node 20).
export { WebSocket } from "ws";
