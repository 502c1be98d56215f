// The ES module files of dt-sql-parser import each other without file
// extensions and its package does not declare itself a module: this hook
// resolves "./x" to "./x.js" or "./x/index.js" and loads its files as modules.
export async function resolve(specifier, context, nextResolve) {
  try {
    return await nextResolve(specifier, context);
  } catch (error) {
    if (!specifier.startsWith('.')) throw error;
    for (const suffix of ['.js', '/index.js']) {
      try {
        return await nextResolve(specifier + suffix, context);
      } catch {
        // try the next form
      }
    }
    throw error;
  }
}

export async function load(url, context, nextLoad) {
  if (url.includes('/node_modules/dt-sql-parser/') && url.endsWith('.js'))
    return nextLoad(url, { ...context, format: 'module' });
  return nextLoad(url, context);
}
