export function App() {
  return (
    <main className="min-h-screen bg-[#f5f5f7] text-[#1d1d1f] flex items-center justify-center">
      <h1 className="text-2xl font-semibold">Velmora Studio</h1>
    </main>
  );
}
