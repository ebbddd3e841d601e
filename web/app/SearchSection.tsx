import type { Ref } from "preact";
import type { FilterCounts, FilterId } from "./clipView";
import { filterTabs } from "./clipView";
import { Icon } from "./icons";
import type { IconName } from "./icons";

const tabIcons: Partial<Record<FilterId, IconName>> = { component: "layout", secret: "lock" };

export function SearchSection({ search, onSearch, inputRef, hotkeyLabel, filter, onFilter, counts }: {
  search: string;
  onSearch(text: string): void;
  inputRef: Ref<HTMLInputElement>;
  hotkeyLabel: string;
  filter: FilterId;
  onFilter(filter: FilterId): void;
  counts: FilterCounts;
}) {
  return (
    <section class="search-section">
      <div class="search-box">
        <Icon name="search" size={14} class="muted" />
        <input
          ref={inputRef}
          class="search-input"
          type="text"
          autoFocus
          spellcheck={false}
          autoComplete="off"
          aria-label="Search clips"
          placeholder="Search clips, UI snips, Secret Vault, #tags, /shortcuts..."
          value={search}
          onInput={(event) => onSearch((event.currentTarget as HTMLInputElement).value)}
        />
        <button
          type="button"
          class="search-clear"
          aria-label="Clear search"
          style={search ? undefined : { visibility: "hidden" }}
          tabIndex={search ? 0 : -1}
          onClick={() => onSearch("")}
        >
          <Icon name="x" size={12} />
        </button>
        <kbd class="kbd">{hotkeyLabel}</kbd>
      </div>
      <div class="ql-pill-strip" role="tablist" aria-label="Filter clips">
        {filterTabs.map((tab) => {
          const count = tab.id === "pinned" || tab.id === "component" || tab.id === "secret" ? counts[tab.id] : 0;
          const icon = tabIcons[tab.id];
          const classes = ["tab-btn", tab.id === "secret" ? "vault-tab" : "", filter === tab.id ? "active" : ""];
          return (
            <button
              key={tab.id}
              type="button"
              role="tab"
              aria-selected={filter === tab.id}
              class={classes.filter(Boolean).join(" ")}
              onClick={() => onFilter(tab.id)}
            >
              {icon ? <Icon name={icon} size={11} /> : null}
              {tab.label}
              {count > 0 ? <span class="tab-count">{count}</span> : null}
            </button>
          );
        })}
      </div>
    </section>
  );
}
