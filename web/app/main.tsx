import { render } from "preact";
import { onSessionExpired } from "../sync/session";
import { App } from "./App";
import { connectCloud } from "./cloud";
import { onlineServer } from "./serverClient";
import "./style.css";

const root = document.getElementById("root");
if (root) render(<App cloud={connectCloud} server={onlineServer} registerSessionExpired={onSessionExpired} />, root);
